/*
 * Plays the computer keyboard and checks what arrives at the instrument. Key events go to the
 * native window with the scan code of a real key, the host turns them into MIDI for slot 1, and
 * played() runs an audio cycle and returns what the instrument received. It therefore has to be
 * called after the key events it is to report. The same path is used for Space, which starts and
 * stops the host.
 */
#include "UiFixture.h"

#include "ui/KeyboardInput.h"
#include "ui/StatusRow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// XKB keycodes of a PC keyboard.
constexpr quint32 xkbA = 38;
constexpr quint32 xkbSpace = 65;
constexpr quint32 xkbDigit2 = 11;

class KeyboardUi : public UiFixture {
protected:
    // Slot 1 plays the piano from the computer keyboard on channel 1.
    void SetUp() override {
        show();
        h().slot(0).setPluginID(idOf(piano));
        h().slot(0).setSourceUID(keyboardSourceUID);
        startAndLoadShown();
        // Qt gives the keyboard focus only within the active window, which the text field test
        // relies on.
        QApplication::setActiveWindow(&window());
    }

    // Sends the key as the window system would: to the window, before any widget.
    bool send(QEvent::Type type, Qt::Key key, quint32 scanCode, const QString& text,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        // The scan code says where the key sits; key and text say what the layout makes of it. The
        // tests set them apart to show which one counts.
        QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text, repeat);
        // A key event starts out accepted, so the flag is cleared first.
        event.setAccepted(false);
        QCoreApplication::sendEvent(window().windowHandle(), &event);
        return event.isAccepted();
    }
    void press(Qt::Key key, quint32 code, const QString& text,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        send(QEvent::KeyPress, key, code, text, modifiers, repeat);
    }
    void release(Qt::Key key, quint32 code, const QString& text,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::KeyRelease, key, code, text, modifiers);
    }

    std::vector<SimInstrument::ReceivedMidi> played() {
        audio.runCycle(64);
        // The cast gives null if the slot has no unit or a different one; the list is then empty.
        auto* sine = dynamic_cast<SineInstrument*>(h().slot(0).unit().get());
        return sine ? sine->receivedMidi() : std::vector<SimInstrument::ReceivedMidi>{};
    }
};

} // namespace

TEST_F(KeyboardUi, theAKeyPlaysMiddleCByItsPositionAndReleasesItOnce) {
    // The key that types "q" on an AZERTY layout sits where A is.
    press(Qt::Key_Q, xkbA, "q");
    press(Qt::Key_Q, xkbA, "q", Qt::NoModifier, true); // repeats play nothing more
    release(Qt::Key_Q, xkbA, "q");
    auto got = played();
    // Two messages for press, repeat and release: one note-on and one note-off.
    ASSERT_EQ(got.size(), 2u);
    // In MIDI, 0x90 is a note-on and 0x80 a note-off, both on channel 1, and 60 is middle C.
    EXPECT_EQ(got[0].bytes[0], 0x90);
    EXPECT_EQ(got[0].bytes[1], 60);
    EXPECT_EQ(got[0].bytes[2], 100);
    EXPECT_EQ(got[1].bytes[0], 0x80);
    EXPECT_EQ(got[1].bytes[1], 60);
}

TEST_F(KeyboardUi, keysWithControlAltOrSuperAndKeysTypedIntoTextFieldsAreNotPlayed) {
    press(Qt::Key_A, xkbA, "a", Qt::ControlModifier);
    release(Qt::Key_A, xkbA, "a", Qt::ControlModifier);
    press(Qt::Key_A, xkbA, "a", Qt::AltModifier);
    release(Qt::Key_A, xkbA, "a", Qt::AltModifier);
    press(Qt::Key_A, xkbA, "a", Qt::MetaModifier);
    release(Qt::Key_A, xkbA, "a", Qt::MetaModifier);
    EXPECT_TRUE(played().empty());

    auto* field = new QLineEdit(&view());
    field->show();
    field->setFocus();
    // Without the focus in the field, the checks below would not be about typing.
    ASSERT_TRUE(KeyboardInput::textFieldHasFocus());
    press(Qt::Key_A, xkbA, "a");
    release(Qt::Key_A, xkbA, "a");
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(field->text(), "a");

    // Space types a space there instead of stopping the host.
    press(Qt::Key_Space, xkbSpace, " ");
    release(Qt::Key_Space, xkbSpace, " ");
    EXPECT_TRUE(h().isRunning.get());
    EXPECT_EQ(field->text(), "a ");
}

TEST_F(KeyboardUi, spaceStopsAndStartsTheHostOncePerPress) {
    press(Qt::Key_Space, xkbSpace, " ");
    // If a repeat counted as a press, this one would start the host again and the check below
    // would find it running.
    press(Qt::Key_Space, xkbSpace, " ", Qt::NoModifier, true);
    release(Qt::Key_Space, xkbSpace, " ");
    EXPECT_FALSE(h().isRunning.get());
    press(Qt::Key_Space, xkbSpace, " ");
    release(Qt::Key_Space, xkbSpace, " ");
    EXPECT_TRUE(h().isRunning.get());
}

TEST_F(KeyboardUi, losingTheFocusReleasesHeldNotesAndTheLaterKeyUpSendsNothing) {
    press(Qt::Key_A, xkbA, "a");
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window(), &deactivate);
    release(Qt::Key_A, xkbA, "a");
    auto got = played();
    // The note-on and the note-off sent on losing the focus; a second note-off from the later
    // key-up would make three.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].bytes[0], 0x80);
}

TEST_F(KeyboardUi, aNoteStartedOnOneChannelEndsThereAfterAChannelKey) {
    h().slot(0).setChannel(0); // Omni hears both channels
    press(Qt::Key_A, xkbA, "a");
    press(Qt::Key_2, xkbDigit2, "2");
    release(Qt::Key_2, xkbDigit2, "2");
    release(Qt::Key_A, xkbA, "a");
    EXPECT_EQ(h().keyboard().keyboardChannel.get(), 2);
    auto got = played();
    ASSERT_EQ(got.size(), 2u);
    // The low four bits hold the channel, so a release on the newly chosen channel 2 would read
    // 0x81.
    EXPECT_EQ(got[1].bytes[0], 0x80); // channel 1, where it started
}
