// Meters and dots paint opaquely over a picture of what lies behind them: a window repainted
// meter by meter, as the meter tick does, must look as the whole window rendered afresh.
#include "Screenshots.h"
#include "UiFixture.h"

#include "ui/ActivityDot.h"
#include "ui/LevelBar.h"
#include "ui/StatusRow.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScreen>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class OpaqueMeters : public UiFixture {
protected:
    // What the screen shows: the window's backing store, painted only where widgets repainted.
    QImage onScreen() {
        settle();
        return window()
            .screen()
            ->grabWindow(window().winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage renderedAfresh() {
        return window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

} // namespace

TEST_F(OpaqueMeters, metersAndDotsRepaintedAloneLookAsTheWholeWindowRenderedAfresh) {
    show();
    for (int slot = 0; slot < 3; ++slot)
        h().slot(slot).setPluginID(idOf(piano));
    startAndLoadShown();
    ASSERT_TRUE(row(0).levelBar()->testAttribute(Qt::WA_OpaquePaintEvent));
    ASSERT_TRUE(view().statusRow()->midiDot()->testAttribute(Qt::WA_OpaquePaintEvent));
    onScreen(); // everything painted once

    const float levels[][3] = {{0.62f, 0.9f, 0.3f}, {0.2f, 0.95f, 0.f}, {0.7f, 0.4f, 1.f}};
    for (const auto& step : levels) {
        for (int slot = 0; slot < 3; ++slot) {
            h().slot(slot).meter.level.set(step[slot]);
            h().slot(slot).meter.midi.set(step[slot] > 0.5f);
        }
        h().slot(2).meter.clipping.set(step[2] >= 1.f);
        h().activity.midi.set(step[0] > 0.5f);
        const QImage screen = onScreen();
        ASSERT_EQ(screen, renderedAfresh()) << step[0];
    }
    EXPECT_TRUE(onScreen().save(screenshotPath("meters-moving.png")));
}
