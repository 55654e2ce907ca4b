/*
 * Exercises binding the parameters of an automatic editor to MIDI controls, from the context menu
 * on a slider and from the window that lists the mappings. Each test loads an instrument into slot
 * 0, gives it three known parameters and opens an editor on it that the fixture owns. A control
 * message then travels one way: an audio cycle takes it in, the router is drained into the host,
 * and the editor is refreshed to show the result. The last test saves screenshots of the editor
 * and the list in English and Polish.
 */
#include "ContextMenu.h"
#include "Screenshots.h"
#include "UiFixture.h"

#include "host/MidiLearn.h"
#include "ui/AutomaticEditor.h"
#include "ui/MidiControlsWindow.h"
#include "ui/MidiLearnMarks.h"
#include "ui/UiTexts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// One linear, one logarithmic and one on/off parameter. The tests address them by index (3, 4, 5),
// not by their place in the vector, so a changed index must be changed there too.
std::vector<ParameterInfo> synthParameters() {
    ParameterInfo level;
    level.index = 3;
    level.name = "Level";
    level.defaultValue = 0.5f;
    ParameterInfo cutoff;
    cutoff.index = 4;
    cutoff.name = "Cutoff";
    cutoff.unit = "Hz";
    cutoff.minimum = 20;
    cutoff.maximum = 20000;
    cutoff.defaultValue = 1000;
    // On this scale 1000 sits at log(1000/20) / log(20000/20) = 0.566 of the travel, which the
    // controller values in the tests are chosen around.
    cutoff.logarithmic = true;
    ParameterInfo glide;
    glide.index = 5;
    glide.name = "Glide";
    glide.toggle = true;
    return {level, cutoff, glide};
}

class ParameterLearnUi : public UiFixture {
protected:
    // The editor was built on a raw pointer into slot 0's unit, so it goes while the host is still
    // there. The language is a static setting and would otherwise carry over into the next test.
    void TearDown() override {
        editor_.reset();
        Lang::setPolishForTesting(false);
    }

    // The automatic editor of slot 1's plug-in, as its window makes it.
    AutomaticEditor& openEditor() {
        // The parameters must be given before editor() is asked for. EXPECT stands here because
        // ASSERT cannot be used in a function that returns a value.
        auto* sine = dynamic_cast<SineInstrument*>(h().slot(0).unit().get());
        EXPECT_TRUE(sine);
        if (sine) sine->giveEditor(synthParameters());
        PluginEditor* editor = h().slot(0).unit()->editor();
        editor_ = std::make_unique<AutomaticEditor>(editor, EditorCallbacks{});
        makeParametersLearnable(*editor_, editor, h());
        editor_->QWidget::show();
        settle();
        return *editor_;
    }

    // Finds a slider by its accessible name. A miss is recorded as a failure and the first slider
    // is returned, since a reference has to refer to something.
    QSlider& slider(const char* name) {
        for (auto* s : editor_->findChildren<QSlider*>()) {
            if (s->accessibleName() == name) return *s;
        }
        ADD_FAILURE() << "no slider " << name;
        return *editor_->findChild<QSlider*>();
    }

    // Sends one control change on channel 1 (status 0xB0) the whole way. The order matters: the
    // cycle queues the message, draining applies it, and only then has the refresh something new
    // to show.
    void controllerArrives(std::uint8_t controller, std::uint8_t value) {
        audio.runCycle(64, {{0, 1, 0xB0, controller, value}});
        h().midi().drainRouter();
        // The editor's window shows the plug-in's values on its timer.
        editor_->refresh();
        settle();
    }

    std::unique_ptr<AutomaticEditor> editor_;
};

} // namespace

// Follows one mapping through its states: cancelled, waiting for pickup, following the control,
// forgotten.
TEST_F(ParameterLearnUi, aParameterIsLearnedFromTheEditorAndItsSliderFollowsTheFader) {
    show();
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    openEditor();
    QSlider& cutoff = slider("Cutoff");
    ASSERT_TRUE(learnMark(cutoff));
    EXPECT_FALSE(learnMark(cutoff)->isVisible());

    ASSERT_TRUE(chooseInContextMenu(cutoff, uiTexts::learnMidiControl));
    EXPECT_TRUE(learnMark(cutoff)->isVisible());
    QTest::keyClick(editor_.get(), Qt::Key_Escape);
    EXPECT_FALSE(h().midiLearn().learning.get()) << "Esc cancels";

    ASSERT_TRUE(chooseInContextMenu(cutoff, uiTexts::learnMidiControl));
    // 10 of 127 is 0.08 of the travel, far below the parameter's 0.566, so the control is learned
    // but does not yet move the value.
    controllerArrives(74, 10);
    EXPECT_TRUE(learnMark(cutoff)->isVisible());
    EXPECT_EQ(cutoff.accessibleDescription(),
              "MIDI: CC 74, channel 1, any input – waiting for the control to reach the current "
              "value");
    // The tooltip event is sent by hand, so the test need not hover and wait.
    QHelpEvent tip(QEvent::ToolTip, QPoint(4, 4), cutoff.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&cutoff, &tip);
    EXPECT_TRUE(QToolTip::text().contains("CC 74, channel 1")) << QToolTip::text().toStdString();

    // 1000 Hz is 0.566 of the log travel: 72 of 127 picks it up, 127 is the top.
    controllerArrives(74, 72);
    EXPECT_EQ(cutoff.accessibleDescription(), "MIDI: CC 74, channel 1, any input");
    controllerArrives(74, 127);
    EXPECT_EQ(cutoff.value(), AutomaticEditor::sliderSteps) << "the slider shows the new value";
    EXPECT_FLOAT_EQ(h().slot(0).unit()->editor()->parameterValue(4), 20000.0f);

    ASSERT_TRUE(chooseInContextMenu(cutoff, uiTexts::forgetMidiControl));
    EXPECT_TRUE(h().midiLearn().mappings.get().empty());
    EXPECT_FALSE(learnMark(cutoff)->isVisible());
}

TEST_F(ParameterLearnUi, theListNamesTheParameterAndSwitchesAMappingToAnyInput) {
    show();
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    openEditor();
    // Slot 0, parameter index 3: "Level".
    const ControlTargetRef level{ControlTarget::pluginParameter, 0, 3};
    h().midiLearn().startLearning(level);
    controllerArrives(20, 0);
    h().midiLearn().setSourceUID(level, 777);
    window().showMidiControls();
    settle();
    MidiControlsWindow& list = *window().midiControls();
    QComboBox* input = nullptr;
    // The accessible name counts slots from one, so slot 0 is "Input 1".
    for (auto* box : list.findChildren<QComboBox*>()) {
        if (box->accessibleName() == "Input 1: Level") input = box;
    }
    ASSERT_TRUE(input);
    EXPECT_EQ(input->currentText(), "777") << "an input not connected now is named by its number";
    EXPECT_EQ(input->itemText(0), "Any input");

    // QComboBox emits activated only for a user's choice, so setCurrentIndex alone would not tell
    // the list.
    input->setCurrentIndex(0);
    Q_EMIT input->activated(0);
    settle();
    // Widgets given to deleteLater may outlive settle(). Deleting them now keeps findChild below
    // from returning an old box, and the input pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the input is cleared; controller 20 on channel 1 stays.
    EXPECT_EQ(h().midiLearn().sourceOf(level), (ControlSource{false, 20, 1, std::nullopt}));
    EXPECT_EQ(h().slot(0).parameterControls.get().at(0).source.sourceUID, std::nullopt);
    QComboBox* again = list.findChild<QComboBox*>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->currentText(), "Any input");
}

TEST_F(ParameterLearnUi, screenshotsOfAMappedParameterAndTheListInBothLanguages) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        // The second language starts from nothing: both windows go, and the stored mappings and
        // slots are removed before show() builds anew.
        editor_.reset();
        window_.reset();
        prefs.remove("midiControls");
        prefs.remove("slots");
        show();
        h().slot(0).setPluginID(idOf(piano));
        startAndLoadShown();
        openEditor();
        h().midiLearn().startLearning({ControlTarget::pluginParameter, 0, 4});
        // The first value teaches the control, 72 picks the parameter up, and 90 moves it to about
        // 2.7 kHz (20 × 1000^(90/127)).
        controllerArrives(74, 0);
        controllerArrives(74, 72);
        controllerArrives(74, 90);
        h().midiLearn().startLearning({ControlTarget::pluginParameter, 0, 5});
        // 0x99 is a note-on on channel 10, so the toggle is learned from a pad, not a controller.
        audio.runCycle(64, {{0, 1, 0x99, 40, 100}});
        h().midi().drainRouter();
        h().midiLearn().startLearning({ControlTarget::slotLevel, 0});
        controllerArrives(7, 60);
        const QString lang = polish ? "pl" : "en";
        editor_->resize(editor_->sizeHint());
        EXPECT_TRUE(editor_->grab().toImage().save(
            screenshotPath("parameter-learn-editor-" + lang + ".png")));
        window().showMidiControls();
        settle();
        EXPECT_TRUE(window().midiControls()->grab().toImage().save(
            screenshotPath("parameter-learn-list-" + lang + ".png")));
    }
}
