/*
 * Checks the recording controls in the status row against the host and its recorder. The fixture
 * looks the controls up in the shown window, and the tests press the button, trigger the menu's
 * actions or toggle recording on the host, then compare texts, enabled states, preferences and the
 * status message. Time is mostly simulated through the loop and the clock, but closing a session
 * also takes real time, so tests that record end with finishRecording().
 */
#include "Screenshots.h"
#include "UiFixture.h"

#include "recording/SessionRecorder.h"
#include "ui/RecordControls.h"
#include "ui/StatusRow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class RecordControlsTest : public UiFixture {
protected:
    void TearDown() override { Lang::setPolishForTesting(false); }

    // Looked up anew on each call, so a test never holds controls of a window that show() has
    // since replaced.
    RecordControls& controls() {
        RecordControls* found = nullptr;
        for (QWidget* w : view().statusRow()->findChildren<QWidget*>()) {
            if (auto* c = dynamic_cast<RecordControls*>(w)) found = c;
        }
        EXPECT_TRUE(found);
        return *found;
    }
    QPushButton& button() { return *controls().recordButton(); }

    // Simulated time moves on by 0.4 s first, then the loop is pumped in real time until the
    // recorder has closed its session. The 1 ms sleeps leave room for work outside this thread.
    // After 20 s it returns without a failure of its own, so what the caller checks next has to
    // show that the session did not close.
    void finishRecording() {
        loop.advance(0.4);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (h().recorder().isSessionOpen() && std::chrono::steady_clock::now() < deadline) {
            loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void saveShot(QWidget& widget, const char* name) {
        EXPECT_TRUE(widget.grab().toImage().save(screenshotPath(QString::fromLatin1(name))));
    }
};

TEST_F(RecordControlsTest, TheRecordButtonFollowsTheHostAndTheRecorder) {
    show();
    EXPECT_EQ(button().text(), "Record");
    EXPECT_EQ(button().accessibleName(), "Record");
    EXPECT_FALSE(button().isEnabled()) << "nothing to record while the host is stopped";
    saveShot(*view().statusRow(), "record-controls-stopped.png");
    EXPECT_EQ(button().toolTip(),
              "Record the mix, separate tracks and MIDI to a session folder (Ctrl+R)");
    EXPECT_FALSE(controls().elapsedText()->isVisible());
    EXPECT_EQ(controls().menuButton()->accessibleName(), "Recordings");
    EXPECT_EQ(controls().menuButton()->toolTip().toStdString(),
              "Recordings: " + (dir / "Recordings").string());

    // One loaded instrument is enough for the button to become usable, and it decides the file
    // count checked at the end.
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    EXPECT_TRUE(button().isEnabled());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&window(), Qt::Key_R, Qt::ControlModifier);
    // A shortcut presses the button the way a click looks: shortly after.
    for (int i = 0; i < 100 && !h().recorder().isRecording.get(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(h().recorder().isRecording.get()) << h().statusMessage.get();
    settle();
    EXPECT_EQ(button().text(), "Stop");
    EXPECT_EQ(button().toolTip(), "Stop recording (Ctrl+R)");
    EXPECT_TRUE(controls().elapsedText()->isVisible());
    // What would change a session under way is locked while it records; showing the folder changes
    // nothing and stays available.
    EXPECT_FALSE(controls().stemsAction()->isEnabled());
    EXPECT_FALSE(controls().folderAction()->isEnabled());
    EXPECT_TRUE(controls().revealAction()->isEnabled());

    // Ten cycles of 256 frames are 2560 frames, about 53 ms at 48 kHz; the clock moves along with
    // the audio so that both tell the same time.
    for (int i = 0; i < 10; ++i) {
        audio.runCycle(256);
        clock.advance(256 / 48000.0);
    }
    // 65 simulated seconds must read as one minute and five seconds.
    loop.advance(65.0);
    settle();
    EXPECT_EQ(controls().elapsedText()->text(), "1:05");
    saveShot(*view().statusRow(), "record-controls-recording.png");

    QTest::mouseClick(&button(), Qt::LeftButton);
    // Recording ends with the click, while the session may stay open until its files are finished.
    EXPECT_FALSE(h().recorder().isRecording.get());
    finishRecording();
    settle();
    EXPECT_EQ(button().text(), "Record");
    // Two files: the mix and the separate track of the one loaded instrument.
    EXPECT_NE(h().statusMessage.get().find("(audio files: 2)"), std::string::npos)
        << h().statusMessage.get();
}

TEST_F(RecordControlsTest, TheMenuSwitchesStemsChoosesAndShowsTheFolder) {
    show();
    controls().stemsAction()->trigger();
    EXPECT_FALSE(h().recorder().recordStems.get());
    EXPECT_FALSE(prefs.boolean("recStems"));
    EXPECT_EQ(button().toolTip(), "Record the mix and MIDI to a session folder (Ctrl+R)");

    auto chosen = dir / "Takes";
    std::filesystem::create_directories(chosen);
    // Queued before the action is triggered, because it answers the folder dialog which that
    // opens.
    dialogs.folderAnswers.push_back(chosen.string());
    controls().folderAction()->trigger();
    EXPECT_EQ(controls().menuButton()->toolTip().toStdString(), "Recordings: " + chosen.string());

    controls().revealAction()->trigger();
    EXPECT_EQ(desktop.openedUrls.back(), "file://" + chosen.string());
}

TEST_F(RecordControlsTest, SpeaksPolish) {
    Lang::setPolishForTesting(true);
    show();
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    EXPECT_EQ(button().text(), "Nagraj");
    EXPECT_EQ(button().toolTip(), "Nagraj sumę, osobne ślady i MIDI do folderu sesji (Ctrl+R)");
    EXPECT_EQ(controls().stemsAction()->text(), "Osobny ślad każdego instrumentu");
    EXPECT_EQ(controls().revealAction()->text(), "Pokaż w menedżerze plików");
    saveShot(*view().statusRow(), "record-controls-pl.png");
    h().toggleRecording();
    settle();
    EXPECT_EQ(button().text(), "Zakończ");
    saveShot(*view().statusRow(), "record-controls-recording-pl.png");
    h().toggleRecording();
    finishRecording();
}

} // namespace
