/*
 * Paints a fixed row of bars standing on the widget's bottom edge, the lit ones first and the dim
 * ones after them, and derives its size from the number of bars.
 */
#include "ui/LevelGlyph.h"

#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QPainter>

#include <cmath>

namespace tessiro {

namespace {
constexpr double barWidth = 3.5;
constexpr double barGap = 2.5;
constexpr double frameHeight = 16;
} // namespace

LevelGlyph::LevelGlyph(std::vector<double> lit, std::vector<double> dim, QWidget* parent)
    : QWidget(parent), lit_(std::move(lit)), dim_(std::move(dim)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks go to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LevelGlyph* LevelGlyph::standard(QWidget* parent) {
    auto* glyph = new LevelGlyph({7, 10, 13, 16, 12, 9, 13, 7, 11, 15, 10},
                                 {5, 4, 3, 4, 2.5, 3, 2, 2, 1.5, 1.5, 1.5}, parent);
    // The emblem stands for the program.
    glyph->setAccessibleName(qs(uiTexts::appName));
    return glyph;
}

QSize LevelGlyph::sizeHint() const {
    size_t bars = lit_.size() + dim_.size();
    // There is one gap fewer than bars: the standard 22 bars need 22 * 3.5 + 21 * 2.5 = 129.5,
    // rounded up to 130. Zero is handled apart because bars - 1 would wrap round.
    double width = bars == 0 ? 0 : double(bars) * barWidth + double(bars - 1) * barGap;
    return QSize(int(std::ceil(width)), int(frameHeight));
}

void LevelGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double x = 0;
    const double bottom = height();
    // Each call moves x on, so the dim bars continue where the lit ones end.
    auto bar = [&](double h, const QColor& c) {
        p.setBrush(c);
        p.drawRect(QRectF(x, bottom - h, barWidth, h));
        x += barWidth + barGap;
    };
    for (double h : lit_)
        bar(h, Theme::accent());
    for (double h : dim_)
        bar(h, Theme::withAlpha(Theme::faint(), 0.45));
}

} // namespace tessiro
