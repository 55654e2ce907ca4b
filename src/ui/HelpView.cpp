/*
 * Turns a HelpDoc into one scrolling column of widgets: header, section blocks, a thin divider and
 * the credits footer. The constructor builds it all in a single pass and the view keeps no copy of
 * the document, so showing another one takes a new view. Each section goes through sectionBlock,
 * which chooses a row by item kind; paragraph and itemRow end in label, where font, colour and
 * object name are applied.
 */
#include "ui/HelpView.h"

#include "ui/AppHeader.h"
#include "ui/BrandName.h"
#include "ui/CreditsFooter.h"
#include "ui/InlineMarkdown.h"
#include "ui/KeyTable.h"
#include "ui/LevelGlyph.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessiro {

namespace {

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
              const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    // The colour is set in a copy of the label's palette and written back, so it applies to this
    // label and not to its parent.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    if (name) l->setObjectName(QLatin1String(name));
    return l;
}

// A paragraph of inline Markdown that wraps over as many lines as it needs.
QLabel* paragraph(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent,
                  const char* name) {
    QLabel* l = label(md(text), font, colour, parent, name);
    // Set explicitly because md() returns HTML; the label then need not guess the format from the
    // content.
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// Marker and text, sharing the first line's baseline; the marker column is right-aligned so
// that "1." and "10." end at the same place.
QWidget* itemRow(const QString& marker, const QColor& markerColour, const char* markerName,
                 const std::string& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QFont markerFont = Theme::monospace(13);
    QFont textFont = Theme::body();
    QLabel* mark = label(marker, markerFont, markerColour, row, markerName);
    // A minimum, not a fixed width: a wider marker still fits, but the text of that row then
    // starts further right.
    mark->setMinimumWidth(20);
    mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Both labels start at the top, so the font with the smaller ascent would sit higher. That
    // label gets the difference as a top margin: ascents of 15 for the text and 12 for the marker
    // give a lift of 3, which moves the marker down 3 pixels and leaves the body at max(0, -3) =
    // 0.
    int lift = QFontMetrics(textFont).ascent() - QFontMetrics(markerFont).ascent();
    mark->setContentsMargins(0, std::max(0, lift), 0, 0);
    QLabel* body = paragraph(text, textFont, Theme::text2(), row, "itemText");
    body->setContentsMargins(0, std::max(0, -lift), 0, 0);
    layout->addWidget(mark, 0, Qt::AlignTop);
    // The stretch of 1 gives the text all the width the marker leaves.
    layout->addWidget(body, 1, Qt::AlignTop);
    return row;
}

QWidget* sectionBlock(const HelpSection& section, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("helpSection"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFont titleFont = Theme::monospace(11, QFont::Medium);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    column->addWidget(
        label(qs(section.title).toUpper(), titleFont, Theme::accent(), block, "sectionTitle"));

    auto* items = new QVBoxLayout;
    items->setSpacing(7);
    // Runs parallel to section.items, one number per item, so the same index serves both. Step,
    // note, step gives 1, 0, 2; the 0 is not shown, since only the step case reads the numbers.
    std::vector<int> numbers = stepNumbers(section.items);
    for (size_t i = 0; i < section.items.size(); ++i) {
        const HelpItem& item = section.items[i];
        switch (item.kind) {
        case HelpItem::Kind::step:
            items->addWidget(itemRow(QString::number(numbers[i]) + QLatin1Char('.'),
                                     Theme::accent(), "stepMarker", item.text, block));
            break;
        case HelpItem::Kind::bullet:
            items->addWidget(
                itemRow(QStringLiteral("•"), Theme::faint(), "bulletMarker", item.text, block));
            break;
        case HelpItem::Kind::note:
            items->addWidget(paragraph(item.text, Theme::callout(), Theme::muted(), block, "note"));
            break;
        case HelpItem::Kind::keys:
            items->addWidget(new KeyTable(item.rows, block));
            break;
        }
    }
    column->addLayout(items);
    return block;
}

// The content's own background, so the scroll area shows the window's colour.
class Page : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::bg());
    }
};

} // namespace

HelpView::HelpView(const HelpDoc& doc, MainLoop& mainLoop, Desktop& desktop, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("helpView"));
    setFrameShape(QFrame::NoFrame);
    // Keeps the page as wide as the viewport, which is what makes the paragraphs wrap; with the
    // horizontal bar off, wider content would be cut.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(minimumWidth, minimumHeight);

    // Has no parent until setWidget hands it to the scroll area, which then owns it together with
    // the widgets created under it.
    auto* page = new Page;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 22, 28, 22);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* glyph = new QVBoxLayout;
    glyph->setContentsMargins(0, 0, 0, 4);
    glyph->addWidget(LevelGlyph::standard(page));
    header->addLayout(glyph);
    header->addWidget(
        label(qs(uiTexts::userGuideEyebrow), eyebrowFont(), Theme::accent(), page, "eyebrow"));
    header->addWidget(new BrandName(qs(doc.title), 26, QFont::DemiBold, page));
    header->addWidget(paragraph(doc.lead, Theme::body(), Theme::text2(), page, "lead"));
    column->addLayout(header);

    for (const HelpSection& section : doc.sections)
        column->addWidget(sectionBlock(section, page));

    auto* divider = new QFrame(page);
    divider->setFixedHeight(1);
    // Without this the divider would not paint its Window colour and the line would not show.
    divider->setAutoFillBackground(true);
    QPalette dividerColour = divider->palette();
    dividerColour.setColor(QPalette::Window, Theme::line());
    divider->setPalette(dividerColour);
    column->addWidget(divider);
    column->addWidget(new CreditsFooter(mainLoop, desktop, page));
    // Takes the spare height when the window is taller than the guide, so the blocks stay together
    // at the top.
    column->addStretch(1);
    // Comes last because the scroll area expects the page's layout to be in place by then.
    setWidget(page);
}

} // namespace tessiro
