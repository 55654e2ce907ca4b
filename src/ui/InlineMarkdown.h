#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// A stretch of text in one style.
struct InlineRun {
    std::string text;
    bool bold = false;
    bool italic = false;

    bool operator==(const InlineRun&) const = default;
};

// "**bold**" and "*italic*"; absent when a marker is left open (the text is then shown as
// typed). Whitespace stays as written.
std::optional<std::vector<InlineRun>> parseInline(std::string_view text);

// The text as rich text for a label: bold and italic, line breaks and repeated spaces kept,
// everything else escaped.
QString md(const std::string& text);

} // namespace tessiro
