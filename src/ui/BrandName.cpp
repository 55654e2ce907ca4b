/*
 * Turns a name into rich text with one colour for a leading maker's prefix and another for the
 * rest.
 */
#include "ui/BrandName.h"

#include "ui/Theme.h"

namespace tessiro {

namespace {
const QString makerPrefix = QStringLiteral("Orlo");

// The label reads its text as HTML, so without the escaping a "<" or "&" in a name would be taken
// as markup.
QString coloured(const QString& text, const QColor& colour) {
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(colour.name(), text.toHtmlEscaped());
}
} // namespace

BrandName::BrandName(const QString& name, double size, QFont::Weight weight, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setText(markup(name));
    setFont(Theme::font(size, weight));
    setAccessibleName(name);
}

QString BrandName::markup(const QString& name) {
    if (!name.startsWith(makerPrefix)) return coloured(name, Theme::text());
    return coloured(makerPrefix, Theme::accent()) +
           coloured(name.mid(makerPrefix.size()), Theme::text());
}

} // namespace tessiro
