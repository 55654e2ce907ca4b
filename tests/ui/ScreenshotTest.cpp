// Renders the main window in both languages into <build>/screenshots, to be looked at.
#include "Screenshots.h"
#include "UiFixture.h"

#include "ui/ContentView.h"
#include "ui/SetupButton.h"
#include "ui/SetupsGroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSlider>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class Screenshots : public UiFixture,
                    public ::testing::WithParamInterface<std::pair<bool, const char*>> {
protected:
    // The language outlives the window, so English is put back for the tests that follow.
    void TearDown() override { Lang::setPolishForTesting(false); }

    // A lively window: three instruments playing, one missing, one failed, MIDI devices and a
    // status line.
    void stage() {
        midi.scriptedSources = {{{21, "Keystation 49"}}, {{22, "nanoPAD2"}}};
        // The organ is swapped for one under the same identity that fails to load, which gives
        // slot 2 its error.
        plugins.removeInstrument(organ);
        plugins.addInstrument(organ, SimPluginBehaviour::failingEverywhere("Instrument crashed"));
        Lang::setPolishForTesting(GetParam().first);
        prefs.setBool("syncEnabled", true);
        show();
        h().slot(0).setPluginID(idOf(piano));
        h().slot(0).setSourceUID(keyboardSourceUID);
        h().slot(1).setPluginID(idOf(piano));
        h().slot(1).setSourceUID(21);
        h().slot(1).setGainDb(-6);
        h().slot(2).setPluginID(idOf(organ));
        // This ID belongs to no installed instrument, so the slot shows as unavailable.
        h().slot(3).setPluginID("61756D75-DEADBEEF-41434D45");
        h().slot(4).setPluginID(idOf(piano));
        // No scripted source has the id 77, so this row also shows a disconnected input.
        h().slot(4).setSourceUID(77);
        h().slot(4).setMuted(true);
        startAndLoadShown();
        // The meters are set by hand once loading is over, with levels from moderate to nearly
        // full and one slot clipping, so the picture shows the bar in different states.
        h().slot(0).meter.level.set(0.62f);
        h().slot(1).meter.level.set(0.9f);
        h().slot(4).meter.level.set(0.99f);
        h().slot(4).meter.clipping.set(true);
        h().slot(1).meter.midi.set(true);
        h().slot(0).setHold(true);
        h().transport().play();
        h().transport().showPosition(9);
        settle();
    }
};

} // namespace

TEST_P(Screenshots, theMainWindowRendersAndFitsA1280PixelScreen) {
    stage();
    QImage shot = window().grab().toImage();
    EXPECT_LE(shot.width(), 1280);
    QString file = screenshotPath(QString::fromLatin1(GetParam().second));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

TEST_P(Screenshots, theFocusRingShowsOnASetupButtonAndOnALevelSlider) {
    stage();
    // Drops the four characters of ".png", so "main-en.png" gives "main-en-focus-setup.png" and
    // "main-en-focus-level.png".
    QString base = QString::fromLatin1(GetParam().second).chopped(4);
    QWidget* targets[] = {view().setups()->place(2), row(1).levelSlider()};
    const char* names[] = {"-focus-setup.png", "-focus-level.png"};
    for (int i = 0; i < 2; ++i) {
        // The reason makes the focus look as if it came from the keyboard. Settling lets the
        // window redraw before it is grabbed.
        targets[i]->setFocus(Qt::TabFocusReason);
        settle();
        QString file = screenshotPath(base + names[i]);
        EXPECT_TRUE(window().grab().toImage().save(file)) << file.toStdString();
    }
}

// The flag selects Polish and the text names the main window's picture; the focus pictures derive
// their names from it.
INSTANTIATE_TEST_SUITE_P(BothLanguages, Screenshots,
                         ::testing::Values(std::make_pair(false, "main-en.png"),
                                           std::make_pair(true, "main-pl.png")),
                         [](const auto& test) {
                             // Names the runs by language, where gtest would otherwise number
                             // them.
                             return std::string(test.param.first ? "Polish" : "English");
                         });
