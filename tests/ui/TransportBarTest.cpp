/*
 * Checks the transport bar against the transport clock behind it: typing and stepping the tempo,
 * Play and Stop, the sync switch, and following the JACK transport. The fixture starts with sync
 * on and a tempo of 100, which many expected values rest on. Tests act on the widgets and read the
 * clock, or change the clock, the host or the server's transport and read the widgets. Audio
 * cycles move the position on, and the label catches up once the loop has advanced by the display
 * interval.
 */
#include "UiFixture.h"

#include "recording/SessionRecorder.h"
#include "transport/TransportClock.h"
#include "ui/AppHeader.h"
#include "ui/TempoField.h"
#include "ui/Theme.h"
#include "ui/TransportBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QtTest/QTest>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class TransportUi : public UiFixture {
protected:
    void SetUp() override {
        prefs.setBool("syncEnabled", true);
        prefs.setInt("tempo", 100);
        show();
        // hasFocus() and focusWidget() count only in the active window, so without this the checks
        // on focus would fail.
        QApplication::setActiveWindow(&window());
    }
    // The cast is not checked at run time, so the bar has to stay the first item of that layout.
    TransportBar& bar() {
        return *static_cast<TransportBar*>(view().transportPlace()->itemAt(0)->widget());
    }
    TempoField& field() { return *bar().tempoField(); }
    TransportClock& clock() { return h().transport(); }

    // Clicks into the field, replaces its text with `typed` and ends with `key` (none: the
    // text stays in the editor).
    void type(const QString& typed, std::optional<Qt::Key> key) {
        QTest::mouseClick(&field(), Qt::LeftButton);
        // An assertion in a helper leaves just the helper: the test is marked as failed but its
        // body carries on.
        ASSERT_TRUE(field().hasFocus());
        field().selectAll();
        QTest::keyClicks(&field(), typed);
        if (key) QTest::keyClick(&field(), *key);
    }
    QColor positionColour() { return bar().position()->palette().color(QPalette::WindowText); }
};

} // namespace

TEST_F(TransportUi, aTypedTempoIsClampedOnEnterAndTextThatIsNoNumberBringsTheOldOneBack) {
    struct Case {
        const char* typed;
        int tempo;
    };
    // The tempo stays within 40 to 300, so 500 becomes 300, while 7 and -5 become 40. Spaces
    // around a number and a plus sign are accepted. "12a" is refused as a whole and not read as
    // 12, and a number too long for an integer still ends at the upper limit.
    for (const Case& c :
         {Case{"500", 300}, Case{"7", 40}, Case{" 123 ", 123}, Case{"+90", 90}, Case{"-5", 40},
          Case{"abc", 90}, Case{"", 90}, Case{"12a", 90}, Case{"99999999999999999999999", 300}}) {
        type(QString::fromUtf8(c.typed), Qt::Key_Return);
        EXPECT_FALSE(field().hasFocus()) << c.typed;
        EXPECT_EQ(clock().tempo.get(), c.tempo) << c.typed;
        EXPECT_EQ(field().text(), QString::number(c.tempo)) << c.typed;
        // Cases whose text is refused expect 90, the tempo before them, so those that leave
        // another value put it back.
        if (c.tempo == 300) clock().setTempo(90); // back to a known tempo for the next case
        if (c.tempo == 40 || c.tempo == 123) clock().setTempo(90);
    }
    EXPECT_EQ(prefs.integer("tempo"), 90);
}

TEST_F(TransportUi, escapeRestoresTheTempoAndCommitsNothingWhileAClickElsewhereCommits) {
    int commits = 0;
    // Counts changes of the clock's tempo, which would reveal a commit even if the old value came
    // back afterwards.
    auto counter = clock().tempo.observe([&](int) { ++commits; });
    type("99", Qt::Key_Escape);
    EXPECT_FALSE(field().hasFocus());
    EXPECT_EQ(field().text(), "100");
    EXPECT_EQ(clock().tempo.get(), 100);
    EXPECT_EQ(commits, 0);

    type("140", std::nullopt);
    clock().setTempo(141); // the stepper meanwhile: what is typed is never overwritten
    EXPECT_EQ(field().text(), "140");
    // The click takes the focus from the field, and that commits the typed 140 over the 141 set
    // meanwhile.
    QTest::mouseClick(view().header(), Qt::LeftButton);
    EXPECT_FALSE(field().hasFocus());
    EXPECT_EQ(clock().tempo.get(), 140);
    EXPECT_EQ(field().text(), "140");
}

TEST_F(TransportUi, tabNeverFocusesTheTempoFieldSoKeysKeepPlaying) {
    EXPECT_NE(QApplication::focusWidget(), &field()) << "the window's first focus";
    // Eighty steps are meant to take the focus well round the window, with the field checked after
    // each one.
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(&window(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), &field()) << "after Tab " << i;
    }
    EXPECT_EQ(field().focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(bar().tempoStepper()->focusPolicy(), Qt::NoFocus);
}

TEST_F(TransportUi, theStepperMovesTheTempoByOneWithinItsRange) {
    QWidget* stepper = bar().tempoStepper();
    // A click near the top, at y 4, steps up and one near the bottom, at y 18, steps down: 100
    // becomes 101, and two steps down leave 99.
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(6, 4));
    EXPECT_EQ(clock().tempo.get(), 101);
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(6, 18));
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(6, 18));
    EXPECT_EQ(clock().tempo.get(), 99);
    EXPECT_EQ(field().text(), "99");
    clock().setTempo(300);
    // At the upper limit a step up changes nothing.
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(6, 4));
    EXPECT_EQ(clock().tempo.get(), 300);
}

TEST_F(TransportUi, playNeedsSyncAndARunningHostAndTurnsIntoStop) {
    QPushButton* play = bar().playButton();
    EXPECT_FALSE(play->isEnabled()) << "host stopped";
    EXPECT_EQ(bar().position()->text(), "bar 1 · beat 1");

    startAndLoadShown();
    ASSERT_TRUE(play->isEnabled());
    EXPECT_EQ(play->accessibleName(), "Play");
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(clock().isPlaying.get());
    EXPECT_EQ(play->text(), "Stop");
    EXPECT_EQ(play->accessibleName(), "Stop");
    EXPECT_EQ(positionColour(), Theme::accent());

    for (int i = 0; i < 150; ++i) // 150 cycles of 512 frames at 100 BPM: beat 2.67
        audio.runCycle(512);
    // 76800 frames are 1.6 s at 48 kHz, or 2.67 beats at 100 BPM. Two beats are complete, so the
    // label shows the third.
    loop.advance(TransportClock::displayInterval);
    EXPECT_EQ(bar().position()->text(), "bar 1 · beat 3");

    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_FALSE(clock().isPlaying.get());
    EXPECT_EQ(play->text(), "Play");
    EXPECT_EQ(positionColour(), Theme::muted());
    EXPECT_EQ(bar().position()->text(), "bar 1 · beat 3") << "Stop freezes the position";

    h().stop();
    EXPECT_FALSE(play->isEnabled());
    // Stopping the host takes the position back to the start, unlike the Stop button above, which
    // keeps it.
    EXPECT_EQ(bar().position()->text(), "bar 1 · beat 1");
}

TEST_F(TransportUi, withSyncOffTheTempoControlsAndPlayAreDisabledAndThePositionDimmed) {
    startAndLoadShown();
    EXPECT_EQ(bar().syncSwitch()->accessibleName(), "SYNC");
    ASSERT_TRUE(bar().syncSwitch()->isChecked());
    // Taken after the host is running, so that the difference counts just the restart caused by
    // the switch.
    int starts = audio.startCalls;
    QTest::mouseClick(bar().syncSwitch(), Qt::LeftButton);
    EXPECT_FALSE(clock().syncEnabled.get());
    EXPECT_EQ(audio.startCalls, starts + 1) << "the host restarted once";
    EXPECT_FALSE(bar().tempoField()->isEnabled());
    EXPECT_FALSE(bar().tempoStepper()->isEnabled());
    EXPECT_FALSE(bar().playButton()->isEnabled());
    // The dimming lies in the text colour's alpha, about 35 percent; the tolerance covers the
    // rounding of stored colour values.
    EXPECT_NEAR(positionColour().alphaF(), 0.35, 0.01);
    EXPECT_EQ(bar().tempoField()->accessibleName(), "Tempo");
    EXPECT_EQ(bar().tempoStepper()->accessibleName(), "Tempo");
}

TEST_F(TransportUi, whileRecordingTheSyncSwitchIsDisabled) {
    startAndLoadShown();
    EXPECT_TRUE(bar().syncSwitch()->isEnabled());
    h().toggleRecording();
    ASSERT_TRUE(h().recorder().isRecording.get());
    EXPECT_FALSE(bar().syncSwitch()->isEnabled());
    EXPECT_TRUE(bar().tempoField()->isEnabled()) << "the tempo stays free";
    EXPECT_TRUE(bar().playButton()->isEnabled());
    h().toggleRecording();
    // The switch is free again as soon as recording is toggled off, without waiting for the
    // session to close.
    EXPECT_TRUE(bar().syncSwitch()->isEnabled());
}

TEST_F(TransportUi, followingTheJackTransportLeavesTempoAndPlayReadOnly) {
    startAndLoadShown();
    QCheckBox* follow = bar().followSwitch();
    EXPECT_EQ(follow->accessibleName(), "Follow JACK transport");
    EXPECT_FALSE(follow->isChecked());
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(clock().followsServerTransport.get());
    EXPECT_FALSE(bar().playButton()->isEnabled());
    EXPECT_FALSE(bar().tempoField()->isEnabled());
    EXPECT_FALSE(bar().tempoStepper()->isEnabled());

    // Position and tempo come from the server. With four beats to a bar, 5.5 beats are one full
    // bar and 1.5 beats, shown as bar 2, beat 2. Frame 96000 at 48 kHz and 90 BPM would give 3
    // beats, or bar 1, beat 4, so the label shows that the server's own beat count is used.
    ServerTransport rolling;
    rolling.rolling = true;
    rolling.frame = 96000;
    rolling.hasBeats = true;
    rolling.beat = 5.5;
    rolling.beatsPerMinute = 90;
    audio.serverTransport = rolling;
    audio.runCycle(512);
    loop.advance(TransportClock::displayInterval);
    EXPECT_EQ(bar().playButton()->text(), "Stop") << "shows that the server plays";
    EXPECT_EQ(bar().tempoField()->text(), "90");
    EXPECT_EQ(bar().position()->text(), "bar 2 · beat 2");

    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_FALSE(clock().followsServerTransport.get());
    EXPECT_TRUE(bar().playButton()->isEnabled());
    EXPECT_EQ(bar().playButton()->text(), "Play");
    // The server's 90 was only shown; the clock's own tempo from the fixture returns when
    // following ends.
    EXPECT_EQ(bar().tempoField()->text(), "100");
}
