/*
 * Takes MIDI learning through the user interface: a control is armed from its context menu or
 * through the host, a simulated message arrives, and the mark, description, tooltip and list of
 * mappings must follow. Messages enter through an audio cycle and are then drained by hand, so a
 * test decides exactly when the host sees them. Learning takes one target at a time, so each
 * message has to come before the next target is armed.
 */
#include "ContextMenu.h"
#include "Screenshots.h"
#include "UiFixture.h"

#include "host/MidiLearn.h"
#include "ui/AppHeader.h"
#include "ui/MidiControlsWindow.h"
#include "ui/UiTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Slots count from 0, so index 1 is the control called "Level 2" on screen.
const ControlTargetRef level2{ControlTarget::slotLevel, 1};

class MidiLearnUi : public UiFixture {
protected:
    // The language outlives a test, and the screenshot test ends in Polish.
    void TearDown() override { Lang::setPolishForTesting(false); }

    void controllerArrives(std::uint8_t controller, std::uint8_t value) {
        // 0xB0 is a control change on MIDI channel 1.
        audio.runCycle(64, {{0, 1, 0xB0, controller, value}});
        h().midi().drainRouter();
        settle();
    }
};

} // namespace

TEST_F(MidiLearnUi, learningFromTheContextMenuMarksTheControlAndEscCancels) {
    show();
    h().slot(1).setPluginID(idOf(piano));
    startAndLoadShown();
    QSlider& slider = *row(1).levelSlider();
    ASSERT_TRUE(learnMark(slider));
    EXPECT_FALSE(learnMark(slider)->isVisible());
    // With no mapping there is no such entry to choose, so the helper returns false.
    EXPECT_FALSE(chooseInContextMenu(slider, uiTexts::forgetMidiControl))
        << "nothing to forget yet";
    EXPECT_TRUE(chooseInContextMenu(slider, uiTexts::runInOwnProcess, false))
        << "the row's menu stays";

    ASSERT_TRUE(chooseInContextMenu(slider, uiTexts::learnMidiControl));
    EXPECT_EQ(h().midiLearn().learning.get(), std::optional<ControlTargetRef>(level2));
    EXPECT_TRUE(learnMark(slider)->isVisible());
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(h().midiLearn().learning.get());
    EXPECT_FALSE(learnMark(slider)->isVisible());
    // A controller moved after Esc must find nothing armed.
    controllerArrives(7, 10);
    EXPECT_TRUE(h().midiLearn().mappings.get().empty()) << "cancelled: nothing learned";

    ASSERT_TRUE(chooseInContextMenu(slider, uiTexts::learnMidiControl));
    // Learning maps the controller but does not move the level yet: 90 is short of the 97.7 where
    // the slider stands, so the description says it is waiting.
    controllerArrives(7, 90);
    EXPECT_TRUE(learnMark(slider)->isVisible());
    EXPECT_EQ(slider.accessibleDescription(),
              "MIDI: CC 7, channel 1, any input – waiting for the control to reach the current "
              "value");
    QHelpEvent tip(QEvent::ToolTip, QPoint(4, 4), slider.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&slider, &tip);
    EXPECT_TRUE(QToolTip::text().contains("CC 7, channel 1")) << QToolTip::text().toStdString();

    // 97 does not pass 97.7 but is close enough to count as reaching it; from here on the fader
    // moves the slider.
    controllerArrives(7, 97); // 0 dB stands at 97.7: picked up
    EXPECT_EQ(slider.accessibleDescription(), "MIDI: CC 7, channel 1, any input");
    controllerArrives(7, 0);
    EXPECT_EQ(slider.value(), -400) << "the slider follows the fader";

    ASSERT_TRUE(chooseInContextMenu(slider, uiTexts::forgetMidiControl));
    EXPECT_TRUE(h().midiLearn().mappings.get().empty());
    EXPECT_FALSE(learnMark(slider)->isVisible());
}

TEST_F(MidiLearnUi, theListShowsEveryMappingAndRemovesOne) {
    show();
    startAndLoadShown();
    for (ControlTargetRef target : {level2, ControlTargetRef{ControlTarget::panic, 0}}) {
        h().midiLearn().startLearning(target);
        // Two different controllers, so the mappings stay apart; the panic button is not
        // continuous and gets a full press of 127.
        controllerArrives(target.continuous() ? 7 : 64, 127);
    }
    window().showMidiControls();
    settle();
    MidiControlsWindow& list = *window().midiControls();
    QPushButton* remove = nullptr;
    for (auto* b : list.findChildren<QPushButton*>()) {
        // The rows' buttons are told apart by accessible name, which contains the name of the
        // mapped control.
        if (b->accessibleName() == "Remove Level 2") remove = b;
    }
    ASSERT_TRUE(remove);
    remove->click();
    settle();
    EXPECT_EQ(h().midiLearn().mappings.get().size(), 1u);
    EXPECT_EQ(h().midiLearn().mappings.get()[0].target.kind, ControlTarget::panic);
    // Removing one mapping must leave the other's mark in place.
    EXPECT_TRUE(learnMark(*view().header()->panicButton())->isVisible());
}

TEST_F(MidiLearnUi, screenshotsOfAMappedLevelAndTheListInBothLanguages) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        // The second round needs a window built in the new language, and without the stored
        // mappings of the first.
        window_.reset();
        prefs.remove("midiControls");
        show();
        h().slot(0).setPluginID(idOf(piano));
        h().slot(1).setPluginID(idOf(piano));
        h().slot(1).setGainDb(-6);
        startAndLoadShown();
        h().midiLearn().startLearning(level2);
        controllerArrives(7, 60);
        h().midiLearn().startLearning({ControlTarget::slotMute, 1});
        // 0x99 is a note-on on channel 10: a mute can be learned from a drum pad as well as from a
        // controller. controllerArrives() sends control changes only, so the cycle and the drain
        // are written out.
        audio.runCycle(64, {{0, 1, 0x99, 36, 100}});
        h().midi().drainRouter();
        h().midiLearn().startLearning({ControlTarget::setup, 2});
        controllerArrives(20, 127);
        h().midiLearn().startLearning({ControlTarget::masterVolume, 0});
        controllerArrives(11, 100);
        const QString lang = polish ? "pl" : "en";
        EXPECT_TRUE(
            row(1).grab().toImage().save(screenshotPath("midi-learn-row-" + lang + ".png")));
        window().showMidiControls();
        settle();
        EXPECT_TRUE(window().midiControls()->grab().toImage().save(
            screenshotPath("midi-learn-list-" + lang + ".png")));
    }
}
