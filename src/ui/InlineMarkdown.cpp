/*
 * Turns text with star markers into HTML for rich-text labels: parseInline cuts it into runs with
 * bold and italic flags, and md wraps each run in tags.
 */
#include "ui/InlineMarkdown.h"

namespace tessiro {

std::optional<std::vector<InlineRun>> parseInline(std::string_view text) {
    std::vector<InlineRun> runs;
    InlineRun current;
    auto flush = [&] {
        if (!current.text.empty()) runs.push_back(current);
        current.text.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '*') {
            current.text += text[i];
            continue;
        }
        flush();
        if (i + 1 < text.size() && text[i + 1] == '*') {
            current.bold = !current.bold;
            // Skips the second star of the pair; three stars in a row toggle bold, then italic.
            ++i;
        } else {
            current.italic = !current.italic;
        }
    }
    if (current.bold || current.italic) return std::nullopt;
    flush();
    return runs;
}

QString md(const std::string& text) {
    auto runs = parseInline(text);
    // With a marker left open, the whole text is shown literally, stars included.
    if (!runs) runs = std::vector<InlineRun>{{text, false, false}};
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const InlineRun& run : *runs) {
        // Escaping must precede the tags added below, or they would appear as text.
        QString piece = QString::fromStdString(run.text).toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (run.italic) piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.bold) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        html += piece;
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace tessiro
