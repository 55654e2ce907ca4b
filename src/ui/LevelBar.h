#pragma once

#include "ui/Backdrop.h"
#include "ui/MeterOverlay.h"
#include "util/Signal.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <limits>

namespace tessiro {

struct MeterState;

// A slot's level meter: a capsule filled to the level, green, orange above 0.85, red on clipping.
class LevelBar : public QWidget, public OverlaidLook {
public:
    explicit LevelBar(MeterState& state, QWidget* parent = nullptr);
    ~LevelBar() override;
    static QColor fillColour(float level, bool clipping);
    // The meter's 0…1 level in dBFS on its 60 dB scale.
    static double levelDb(float level);
    static constexpr double meterRangeDb = 60;
    QSize sizeHint() const override { return {100, 4}; }
    void paintLook(QPainter& p) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void publishLevel();
    // The fill's width in pixels and its colour (0 green, 1 orange, 2 red) as the state says.
    int fillPixels() const;
    int colourIndex() const;
    void repaintIfChanged();
    void prepareCaches();

    MeterState& state_;
    int paintedPixels_ = -1;
    int paintedColour_ = -1;
    // The track and a full capsule in each colour, drawn once per size; a meter's paint is
    // two or three copies from them.
    QPixmap track_;
    QPixmap fills_[3];
    Backdrop backdrop_; // painted opaquely over it: a meter's repaint stops at the meter
    QPixmap base_;      // the track over the backdrop
    QPixmap filled_[3]; // a full capsule in each colour over the base
    qint64 baseBehind_ = 0;
    qint64 baseTrack_ = 0;
    double publishedDb_ = std::numeric_limits<double>::quiet_NaN(); // none yet
    Connection levelObserver_;
    Connection clipObserver_;
};

} // namespace tessiro
