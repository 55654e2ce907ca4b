/*
 * Drives a plug-in window whose synth runs in another process. The test makes the instance, opens
 * a window on its editor, and alternates rendering with Qt event handling until the synth's values
 * arrive. It then moves a slider and follows the change through the edit callback, the editor's
 * value and the bridge's published value to the pitch of the rendered sound.
 */
#include "Screenshots.h"

#include "backends/bridge/BridgeInstance.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "ui/AutomaticEditor.h"
#include "ui/PluginWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Runs the window's timer until `done`, for at most 10 s, rendering the bridged instance
// meanwhile as the engine would.
bool runWindowUntil(PluginInstance& instance, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        renderSeconds(instance, 256.0 / testRate);
        // The 10 ms limit bounds the event handling of one round, so a flood of events cannot hold
        // up the rendering.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked after the rendering and the events, so at least one round runs even if the
        // condition already holds.
        if (done()) return true;
    }
    return false;
}

// Finds a slider by its accessible name; null when none matches, which the caller must check.
QSlider* slider(QWidget& window, const QString& name) {
    for (QSlider* s : window.findChildren<QSlider*>()) {
        if (s->accessibleName() == name) return s;
    }
    return nullptr;
}

} // namespace

TEST(BridgedPluginWindow, theTestSynthInItsOwnProcessGetsTheAutomaticEditorWithItsOutputs) {
    // The length is 256 only while the instance is made; the shared host then gets its maximum
    // back. The "256.0" expected below shows that the instance reports the length it was made
    // with.
    sharedHost().setNominalFramesToRender(256);
    Created created = instantiate(sharedHost(), testSynthUri, testRate, true);
    sharedHost().setNominalFramesToRender(maximumFramesToRender);
    ASSERT_TRUE(created.instance) << created.error.value_or("");
    // An instance that is not bridged fails this cast, so the test cannot pass without the bridge.
    auto* remote = dynamic_cast<BridgeInstance*>(created.instance.get());
    ASSERT_NE(remote, nullptr);
    remote->setDeadlineShare(2000);
    int edits = 0;
    EditorCallbacks callbacks;
    callbacks.edited = [&] { ++edits; };
    // Declared after the instance and the edit counter, so it is destroyed before them and its
    // callback never outlives the counter.
    PluginWindow window("1: Tessiro: Test Synth", remote->editor(), callbacks);
    AutomaticEditor* editor = window.automaticEditor();
    ASSERT_NE(editor, nullptr);
    QSlider* level = slider(window, "Level");
    QSlider* tuning = slider(window, "Tuning");
    ASSERT_TRUE(level && tuning);
    EXPECT_EQ(window.findChildren<QComboBox*>().size(), 1u) << "the waveform's menu";
    window.place(window.preferredSize(), 0);
    window.show();
    EXPECT_TRUE(runWindowUntil(*remote, [&] {
        return level->value() == AutomaticEditor::sliderSteps / 2 &&
               editor->outputText("Nominal block length") == "256.0";
    })) << "the instance's values and what it reports, from its own process";

    tuning->setValue(AutomaticEditor::sliderSteps * 3 / 4);
    // Setting the value from code emits the slider's change signal as a drag would, and it must
    // count as exactly one edit.
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(remote->editor()->parameterValue(4), 50.0f) << "shown at once";
    // The editor shows the change before the bridge took it in: the sound follows then.
    EXPECT_TRUE(runWindowUntil(*remote, [&] { return remote->publishedValue(4) == 50.0f; }));
    const double pitch = pitchOf(*remote, 69);
    // There are 1200 cents to an octave, so 50 cents above 440 Hz is about 452.9 Hz. The tolerance
    // of 2 Hz is narrow enough that an untuned 440 fails.
    EXPECT_NEAR(pitch, 440 * std::pow(2.0, 50 / 1200.0), 2) << "the change reaches the sound";

    QMenu* presets = window.presetsButton()->menu();
    // Raised by hand, so that whatever reacts to the menu opening runs without the menu being
    // shown.
    Q_EMIT presets->aboutToShow();
    EXPECT_EQ(presets->actions().last()->text(), "Save preset…");

    EXPECT_TRUE(window.grab().toImage().save(screenshotPath("plugin-window-bridged.png")));
}
