// The window operated from the keyboard alone and through the accessibility interfaces.
#include "UiFixture.h"

#include "app/AppMenus.h"
#include "backends/sim/SimHttp.h"
#include "ui/AudioMidiGroup.h"
#include "ui/FocusRing.h"
#include "ui/LevelBar.h"
#include "ui/MidiInputPicker.h"
#include "ui/SegmentedPicker.h"
#include "ui/SetupButton.h"
#include "ui/SetupsGroup.h"
#include "ui/StatusIcon.h"
#include "ui/StatusRow.h"
#include "updates/OrloUpdateChecker.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace tessiro;
using namespace tessiro::test;

namespace {

constexpr quint32 xkbSpace = 65;
constexpr quint32 xkbReturn = 36;

// SetUp only shows and activates the window and leaves the host stopped; tests that need a loaded
// instrument call startAndLoadShown() themselves.
class KeyboardOperation : public UiFixture {
protected:
    void SetUp() override {
        show();
        QApplication::setActiveWindow(&window());
    }
    void TearDown() override { Lang::setPolishForTesting(false); }

    // A key pressed and released as the window system delivers it: to the window first.
    void tap(Qt::Key key, quint32 scanCode, const QString& text) {
        // Both halves are needed: a Qt button pressed with Space clicks only when the key is
        // released.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
            QCoreApplication::sendEvent(window().windowHandle(), &event);
        }
        settle();
    }
    void space() { tap(Qt::Key_Space, xkbSpace, " "); }
    void enter() { tap(Qt::Key_Return, xkbReturn, "\r"); }

    // Qt keeps the interface in its own cache, so callers must not delete it.
    static QAccessibleInterface* spoken(QObject* o) {
        return QAccessible::queryAccessibleInterface(o);
    }
};

} // namespace

TEST_F(KeyboardOperation, theFirstFocusIsOnStartAndSpaceThereStartsAndStops) {
    EXPECT_EQ(QApplication::focusWidget(), view().statusRow()->startStopButton());
    space();
    EXPECT_TRUE(h().isRunning.get());
    space();
    EXPECT_FALSE(h().isRunning.get());
}

// Space has two meanings: it operates the focused control if that control uses it, and otherwise
// starts or stops the host. So isRunning is checked after Space presses along with the control's
// own value.
TEST_F(KeyboardOperation, spaceOperatesTheFocusedControlAndLeavesTheHostAlone) {
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    ASSERT_TRUE(h().isRunning.get());

    row(0).muteSwitch()->setFocus(Qt::TabFocusReason);
    space();
    EXPECT_TRUE(h().slot(0).muted.get());
    EXPECT_TRUE(h().isRunning.get());
    // Return flips the switch back, so both keys operate it.
    enter();
    EXPECT_FALSE(h().slot(0).muted.get());

    QCheckBox* keyboard = nullptr;
    // Found by the name a screen reader would speak; the name is the English one, so this works
    // only while the language is English.
    for (QCheckBox* box : view().findChildren<QCheckBox*>()) {
        if (box->accessibleName() == "Computer keyboard") keyboard = box;
    }
    ASSERT_NE(keyboard, nullptr);
    keyboard->setFocus(Qt::TabFocusReason);
    space();
    EXPECT_FALSE(h().keyboard().keyboardEnabled.get());
    EXPECT_TRUE(h().isRunning.get());

    view().setups()->place(3)->setFocus(Qt::TabFocusReason);
    enter();
    EXPECT_EQ(h().selectedSetup.get(), 3);

    // With the focus on a slider (or nowhere) Space is the start/stop key again.
    row(0).levelSlider()->setFocus(Qt::TabFocusReason);
    space();
    EXPECT_FALSE(h().isRunning.get());
    // The slider had the focus until here; with no focus widget at all the key must still reach
    // the host.
    QApplication::focusWidget()->clearFocus();
    space();
    EXPECT_TRUE(h().isRunning.get());
}

TEST_F(KeyboardOperation, everyWayOfFlippingASwitchReachesTheModelAndTheModelReachesTheSwitch) {
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    QPushButton& mute = *row(0).muteSwitch();

    // The accessibility bus toggles without a click.
    QAccessibleActionInterface* actions = spoken(&mute)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Toggling through this interface changes the checked state without a click, so a switch that
    // listened only to clicks would leave the model behind.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(h().slot(0).muted.get());
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(h().slot(0).muted.get());

    // A change made in code, followed by the opposite direction: the model changes and the switch
    // has to follow.
    mute.setChecked(true);
    EXPECT_TRUE(h().slot(0).muted.get());
    h().slot(0).setMuted(false);
    EXPECT_FALSE(mute.isChecked());

    // Hold is refused on a slot that plays nothing: the switch returns to the model's value.
    QPushButton& hold = *row(1).holdSwitch();
    // Enabled by hand, because the point is what happens when the model turns the change down.
    hold.setEnabled(true);
    hold.setChecked(true);
    // Compared with the model and not with a fixed value: the two must agree after the refusal.
    EXPECT_EQ(hold.isChecked(), h().slot(1).hold.get());

    // A buffer segment chosen through the bus counts as a choice.
    QPushButton* segment = view().audioMidi()->bufferPicker()->segment(512);
    spoken(segment)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(h().bufferSize.get(), 512);
}

TEST_F(KeyboardOperation, tabLandsOnTheChosenBufferSegment) {
    h().setBufferSize(256);
    settle();
    SegmentedPicker& buffer = *view().audioMidi()->bufferPicker();
    // The chosen segment is the one Tab stops at; the others are reached with the arrow keys.
    EXPECT_EQ(buffer.segment(256)->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(buffer.segment(16)->focusPolicy() & Qt::TabFocus, 0);
    buffer.segment(256)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(buffer.segment(256), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), buffer.segment(512));
    // The arrow moved the focus to 512 but chose nothing, so the buffer size stays as it was.
    EXPECT_EQ(h().bufferSize.get(), 256);
}

TEST_F(KeyboardOperation, everyFocusableControlPaintsARingWhenFocused) {
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    QStringList invisible;
    for (QWidget* w : view().findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        // The control may already have the focus, and then the first picture would show the ring
        // too and the two would be equal.
        if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
        settle();
        QImage before = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        settle();
        QImage after = w->grab().toImage();
        // Failures are gathered so that one run names every control without a ring. The class name
        // is added because a control may have no accessible name.
        if (before == after) invisible << w->accessibleName() + "/" + w->metaObject()->className();
    }
    EXPECT_TRUE(invisible.isEmpty()) << invisible.join(", ").toStdString();
}

TEST_F(KeyboardOperation, theUserGuideShortcutFiresOnceWithoutAmbiguity) {
    // Declared before the update checker that is given it, so it is destroyed after it.
    SimHttp http;
    OrloUpdateChecker updates(UpdateServices{loop, clock, prefs, dialogs, desktop, http, {}},
                              UpdateDeployment{"orlo.example", "tessiro"},
                              AppIdentity{"Orlo Tessiro", "1.2"}, false);
    installMenus(window(), updates);
    int opened = 0;
    // Takes the place of opening the guide, so the test only counts how often it is asked for.
    window().onHelp = [&opened] { ++opened; };

    // Qt takes a plain function pointer as message handler, so the lambda cannot capture and the
    // list has to be static. It is emptied because it outlives a single run of the test.
    static QStringList warnings;
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    QTest::keyClick(window().windowHandle(), Qt::Key_Question, Qt::ControlModifier);
    settle();
    // The earlier handler returns before the checks, so their own output does not end up in the
    // list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(opened, 1);
    // Qt warns about an ambiguous shortcut instead of firing it; leaving out the first letter
    // matches it with or without a capital.
    EXPECT_FALSE(warnings.join("\n").contains("mbiguous")) << warnings.join("\n").toStdString();

    // On X11 Ctrl+Shift+/ already reaches Ctrl+?: no action may claim those keys a second time.
    int claims = 0;
    for (QAction* action : window().findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            if (keys == QKeySequence(Qt::CTRL | Qt::Key_Question) ||
                keys == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash) ||
                keys == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question)) {
                ++claims;
            }
        }
    }
    // Exactly one: the guide's own shortcut, in whichever of the three spellings it is registered.
    EXPECT_EQ(claims, 1);
}

TEST_F(KeyboardOperation, theWindowKeepsItsHeightWhenTheStatusLineComesAndGoes) {
    settle();
    // Measured while there is no message, so a status line that took extra room would change it.
    int height = window().height();
    h().statusMessage.set("Device gone");
    settle();
    EXPECT_EQ(window().height(), height);
    h().statusMessage.set("");
    settle();
    EXPECT_EQ(window().height(), height);
}

TEST_F(KeyboardOperation, aLongPolishEntryIsCutWithAnEllipsisAndShownWholeAsTooltip) {
    // SetUp has already built the window in English; it has to go before the language changes, and
    // show() then builds it in Polish.
    window_.reset();
    Lang::setPolishForTesting(true);
    show();
    h().slot(0).setSourceUID(77); // a device that is not plugged in
    settle();
    MidiInputPicker& input = *row(0).inputPicker();
    EXPECT_EQ(input.currentText(), QString("Niepodłączone urządzenie"));
    EXPECT_TRUE(input.shownText().endsWith(QChar(0x2026))) << input.shownText().toStdString();
    // Sent directly, since waiting for the mouse to hover would make the test slow; it carries the
    // same point in the widget's and in screen coordinates.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), input.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&input, &tip);
    EXPECT_TRUE(tip.isAccepted());
}

TEST_F(KeyboardOperation, metersLampsAndIconsSayWhatTheyShow) {
    // The organ is replaced by one that fails to load, and the window is built again after that.
    plugins.removeInstrument(organ);
    plugins.addInstrument(organ, SimPluginBehaviour::failingEverywhere("Instrument crashed"));
    window_.reset();
    show();
    h().slot(1).setPluginID(idOf(organ));
    startAndLoadShown();

    LevelBar& meter = *row(0).levelBar();
    QAccessibleInterface* a = spoken(&meter);
    EXPECT_EQ(a->text(QAccessible::Name), QString("Level meter 1"));
    h().slot(0).meter.level.set(0.5f);
    QTest::qWait(300); // the value is published a few times a second
    ASSERT_NE(a->valueInterface(), nullptr);
    // The level is a position along the meter, so halfway reads -30 dB; taken as an amplitude, 0.5
    // would be about -6 dB.
    EXPECT_DOUBLE_EQ(a->valueInterface()->currentValue().toDouble(), -30.0);
    EXPECT_EQ(a->text(QAccessible::Value), QString("-30 dB"));

    QAccessibleInterface* status = spoken(row(1).statusIcon());
    EXPECT_EQ(status->role(), QAccessible::Indicator);
    EXPECT_EQ(status->text(QAccessible::Value), QString("Failed"));
    // The value names the state and the description gives the reason, here the message the failing
    // instrument was set up with.
    EXPECT_EQ(status->text(QAccessible::Description), QString("Instrument crashed"));
}

// Shows no window in SetUp, unlike the fixture above, so a test can store preferences before the
// host reads them.
class Relaunch : public UiFixture {};

TEST_F(Relaunch, beforeStartTheLatencyTextSaysTheSizeTheDeviceRuns) {
    // Stored 128 from the last session while the server already runs 256.
    prefs.setInt("buffer", 128);
    show();
    EXPECT_FALSE(h().isRunning.get());
    AudioMidiGroup& group = *view().audioMidi();
    // The picker keeps the stored choice of 128 while the latency text adds the 256 the device
    // really runs, so the difference is visible before the start.
    EXPECT_EQ(group.bufferPicker()->value(), 128);
    EXPECT_TRUE(group.latency()->text().endsWith("(device set 256)"))
        << group.latency()->text().toStdString();
}
