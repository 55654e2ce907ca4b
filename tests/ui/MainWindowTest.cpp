/*
 * Runs the main window over simulated audio, MIDI, plug-ins, dialogs and desktop. A test acts on a
 * widget and checks the host, or changes the host and checks the widgets. Two kinds of waiting are
 * involved: the simulated loop's runPending() and advance() move the host's queued work and
 * timers, while settle() lets the window catch up. Setup files, preferences and plug-in behaviour
 * that a test depends on are put in place before show(), and dialog answers are queued before the
 * click that asks for them.
 */
#include "UiFixture.h"

#include "setups/SetupStore.h"
#include "ui/AudioMidiGroup.h"
#include "ui/ChannelPicker.h"
#include "ui/CreditsFooter.h"
#include "ui/ElidedLabel.h"
#include "ui/LoadMeterView.h"
#include "ui/SetupButton.h"
#include "ui/SetupsGroup.h"
#include "ui/StatusIcon.h"
#include "ui/StatusRow.h"
#include "ui/Theme.h"
#include "util/AtomicFile.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class MainWindowUi : public UiFixture {};

} // namespace

TEST_F(MainWindowUi, theWindowCreatesItsHostWhenFirstShownAndKeepsIt) {
    // The factory is handed over here but not run: host() stays null until the first show. Hiding
    // must not drop the host, so the second show finds the same one.
    MainWindow w([this] {
        return std::make_unique<TessiroManager>(Platform{loop,
                                                         clock,
                                                         prefs,
                                                         audio,
                                                         midi,
                                                         plugins,
                                                         dialogs,
                                                         desktop,
                                                         dir.path(),
                                                         {},
                                                         nullptr,
                                                         dir / "Recordings"});
    });
    EXPECT_EQ(w.host(), nullptr);
    w.show();
    TessiroManager* first = w.host();
    ASSERT_NE(first, nullptr);
    w.hide();
    w.show();
    EXPECT_EQ(w.host(), first);
}

TEST_F(MainWindowUi, theStartButtonStartsAndStopsTheHostAndShowsItsState) {
    show();
    StatusRow& status = *view().statusRow();
    EXPECT_EQ(status.stateText()->text(), "Host stopped");
    EXPECT_EQ(status.startStopButton()->text(), "Start");
    // The button names the next action and the text beside it the present state, so both change on
    // a click, with no loop round in between.
    status.startStopButton()->click();
    EXPECT_TRUE(h().isRunning.get());
    EXPECT_EQ(status.stateText()->text(), "Host running");
    EXPECT_EQ(status.startStopButton()->text(), "Stop");
    status.startStopButton()->click();
    EXPECT_FALSE(h().isRunning.get());
}

TEST_F(MainWindowUi, theKeyboardChannelPickerIsGreyedWhileTheKeyboardIsOffAndKeepsItsValue) {
    show();
    AudioMidiGroup& group = *view().audioMidi();
    // Set through the host, not the picker, to show that the picker follows the host.
    h().setKeyboardChannel(5);
    EXPECT_EQ(group.keyboardChannel()->currentText(), "Channel 5");
    EXPECT_TRUE(group.keyboardChannel()->isEnabled());

    // Switching off reaches the host, the stored preference and the picker's enabled state, but
    // leaves the chosen channel alone, so switching on again finds channel 5.
    group.keyboardSwitch()->click();
    EXPECT_FALSE(h().keyboard().keyboardEnabled.get());
    EXPECT_FALSE(prefs.boolean("kbdEnabled"));
    EXPECT_FALSE(group.keyboardChannel()->isEnabled());
    EXPECT_EQ(group.keyboardChannel()->currentText(), "Channel 5");
    group.keyboardSwitch()->click();
    EXPECT_TRUE(group.keyboardChannel()->isEnabled());
    EXPECT_EQ(group.keyboardInfo()->text(), "C4–C5, velocity 100");
}

TEST_F(MainWindowUi, anEmptyStatusMessageHidesTheLineAndALongOneIsCutToOneLine) {
    show();
    ElidedLabel& line = *view().statusLine();
    EXPECT_FALSE(line.isVisible());
    // Kept for the last check: hiding the line again has to give back the height it took.
    int heightWithout = window().height();

    // 400 characters cannot fit the window's width, so the line must end in an ellipsis and stay
    // one text line high instead of wrapping.
    h().statusMessage.set(std::string(400, 'x'));
    settle();
    EXPECT_TRUE(line.isVisible());
    EXPECT_TRUE(line.shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(line.height(), line.fontMetrics().height());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::StaticText);
    // The accessible name keeps all 400 characters, so a screen reader gets what the cut text
    // leaves out.
    EXPECT_EQ(spoken->text(QAccessible::Name).size(), 400);

    h().statusMessage.set("");
    settle();
    EXPECT_FALSE(line.isVisible());
    EXPECT_EQ(window().height(), heightWithout);
}

TEST_F(MainWindowUi, theMidiSummaryCountsTheSourcesAndListsThemInItsTooltip) {
    show();
    QLabel& summary = *view().audioMidi()->sourcesSummary();
    EXPECT_EQ(summary.text(), "No MIDI devices");
    EXPECT_TRUE(summary.toolTip().isEmpty());
    midi.scriptedSources = {{{11, "Keys"}}, {{12, "Pads"}}, {{13, "Drums"}}};
    // The summary was built while there were no sources; the change notice and a pass of the
    // simulated loop bring in the new list.
    midi.triggerSetupChange();
    loop.runPending();
    EXPECT_EQ(summary.text(), "Devices: 3 – choose the input for each instrument");
    EXPECT_EQ(summary.toolTip(), "Keys\nPads\nDrums");
}

TEST_F(MainWindowUi, setupActionsFollowTheSelectedPlace) {
    show();
    SetupsGroup& setups = *view().setups();
    // Places count from 0 in the code and from 1 on screen, so place(0) is "Save to 1" and
    // place(9) is "Save to 10".
    EXPECT_EQ(setups.saveButton()->text(), "Save to 1");
    EXPECT_FALSE(setups.renameButton()->isEnabled());
    EXPECT_FALSE(setups.deleteButton()->isEnabled());
    EXPECT_FALSE(setups.activeText()->isVisible());
    EXPECT_TRUE(setups.place(0)->showsRing());

    setups.place(9)->click(); // an empty place is only selected
    EXPECT_EQ(h().selectedSetup.get(), 9);
    EXPECT_EQ(setups.saveButton()->text(), "Save to 10");
    EXPECT_EQ(setups.place(9)->toolTip(), "Empty – select it and click “Save”");

    // Queued before the click, because saving to this empty place asks for a name.
    dialogs.nameAnswers.push_back("Gig");
    setups.saveButton()->click();
    loop.runPending();
    settle();
    EXPECT_TRUE(setups.renameButton()->isEnabled());
    EXPECT_EQ(setups.place(9)->label(), "10 Gig");
    EXPECT_EQ(setups.place(9)->toolTip(), "Load setup");
    // Saving also makes the place the active one, which is why its selection ring goes away.
    ASSERT_EQ(h().activeSetup.get(), 9);
    EXPECT_FALSE(setups.place(9)->showsRing()); // never on the active setup
    EXPECT_TRUE(setups.activeText()->isVisible());
    EXPECT_EQ(setups.activeText()->text(), "Active: 10 Gig");
    // Any difference from the saved setup will do; a gain change marks both the active text and
    // the place's label.
    h().slot(0).setGainDb(-3);
    EXPECT_EQ(setups.activeText()->text(), "Active: 10 Gig • modified");
    EXPECT_EQ(setups.place(9)->label(), "10 Gig •");
}

TEST_F(MainWindowUi, aSlowPluginLoadLeavesTheEventLoopRunning) {
    // The piano is already registered, so it is taken out and added again with a behaviour that
    // holds its answer back until completeNext().
    plugins.removeInstrument(piano);
    plugins.addInstrument(piano, SimPluginBehaviour::answeringLater());
    show();
    h().slot(0).setPluginID(idOf(piano));
    QTest::mouseClick(view().statusRow()->startStopButton(), Qt::LeftButton);
    loop.runPending();
    ASSERT_EQ(h().slot(0).status.get().kind, SlotStatus::Kind::loading);

    bool ticked = false;
    // This timer runs on Qt's own event loop, not the simulated one. If loading blocked the
    // thread, it would not fire and the wait would give up after 5 seconds.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    EXPECT_TRUE(row(0).statusIcon()->isSpinning());
    EXPECT_FALSE(row(0).holdSwitch()->isEnabled());

    // Hands over the answer held back so far; the slot turns to running once the loop has passed
    // it on.
    ASSERT_TRUE(plugins.completeNext());
    loop.runPending();
    EXPECT_EQ(h().slot(0).status.get().kind, SlotStatus::Kind::running);
    EXPECT_FALSE(row(0).statusIcon()->isSpinning());
    EXPECT_TRUE(row(0).holdSwitch()->isEnabled());
}

TEST_F(MainWindowUi, theVersionBadgeCopiesTheReportAndSaysSoForOneAndAHalfSeconds) {
    show();
    CreditsFooter& footer = *view().footer();
    EXPECT_EQ(footer.badge()->text(), "v" TESSIRO_VERSION);
    EXPECT_EQ(footer.badgeColour(), Theme::faint());
    footer.badge()->click();
    EXPECT_EQ(desktop.clipboard, "Orlo Tessiro " TESSIRO_VERSION " · Linux 6.1 · x86_64");
    EXPECT_EQ(footer.badge()->text(), "copied ✓");
    EXPECT_EQ(footer.badgeColour(), Theme::accent());
    // 1.4 and then 0.2 simulated seconds lie on either side of the 1.5 second limit: still
    // "copied" at 1.4, back to the version at 1.6. No real time passes.
    loop.advance(1.4);
    EXPECT_EQ(footer.badge()->text(), "copied ✓");
    loop.advance(0.2);
    EXPECT_EQ(footer.badge()->text(), "v" TESSIRO_VERSION);
    EXPECT_EQ(footer.badgeColour(), Theme::faint());

    // Resting the pointer on it colours it without a click.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Sent straight to the badge, so the result does not depend on where the real pointer is.
    QCoreApplication::sendEvent(footer.badge(), &enter);
    EXPECT_EQ(footer.badgeColour(), Theme::accent());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(footer.badge(), &leave);
    EXPECT_EQ(footer.badgeColour(), Theme::faint());
    // The report has to stay on one line.
    EXPECT_EQ(desktop.clipboard.find('\n'), std::string::npos);
}

TEST_F(MainWindowUi, everyControlCarriesAnAccessibleName) {
    show();
    // The names a screen reader hears, for the controls of the window itself (not the
    // menus' popups).
    auto spoken = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A widget without an accessible interface counts as unnamed, so it ends up in the list of
        // missing names.
        return a ? a->text(QAccessible::Name) : QString();
    };
    QStringList missing;
    for (QWidget* w : window().findChildren<QWidget*>()) {
        // Popups are windows of their own although they are children in the object tree.
        if (w->window() != &window()) continue;
        bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QAbstractSlider*>(w);
        // Collects the class names instead of stopping at the first, so one run reports them all.
        if (control && spoken(w).isEmpty()) missing << w->metaObject()->className();
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    auto named = [&](const QString& name) {
        for (QWidget* w : window().findChildren<QWidget*>()) {
            if (spoken(w) == name) return true;
        }
        return false;
    };
    for (const char* name : {"Plug-in 1", "Plug-in 8", "Input 3", "Channel 8", "Level 2", "Mute 4",
                             "Hold 5", "Plug-in window 6", "Clear slot 7", "Keyboard channel",
                             "Computer keyboard", "Master volume", "Refresh device list",
                             "Refresh MIDI sources", "Start", "User guide", "256", "Save to 1"}) {
        EXPECT_TRUE(named(name)) << name;
    }
}

TEST_F(MainWindowUi, theWindowHasItsFixedWidthInsideA1280PixelScreen) {
    show();
    settle();
    EXPECT_EQ(view().width(), ContentView::fixedWidth);
    EXPECT_LE(window().frameGeometry().width(), 1280);
    // Equal minimum and maximum are what keep the user from changing the width.
    EXPECT_EQ(window().minimumWidth(), window().maximumWidth());
}

TEST_F(MainWindowUi, aDamagedSetupPlaceIsMarkedAndItsTooltipSaysWhy) {
    // The folder does not exist yet and the file needs it. The content breaks off in the middle of
    // the JSON, so place 1, shown as 2, has a file that cannot be parsed, whereas place 2 has none
    // and shows as empty.
    std::filesystem::create_directories(setupFolder(dir.path()));
    ASSERT_TRUE(writeFileAtomically(setupFile(dir.path(), 1), std::string("{\"name\":")));
    show();
    SetupsGroup& setups = *view().setups();
    EXPECT_EQ(setups.place(1)->label(), "2 ⚠ damaged");
    EXPECT_EQ(setups.place(1)->toolTip(), "The setup file is damaged and cannot be read. Saving "
                                          "here first moves the damaged file aside.");
    EXPECT_EQ(setups.place(2)->label(), "3 —");
    // A picture is kept only when the environment variable names a folder; the checks do not
    // depend on it.
    if (const char* keep = std::getenv("TESSIRO_KEEP_SHOTS"))
        setups.grab().save(QString(keep) + "/damaged-place.png");

    dialogs.nameAnswers.push_back("Gig");
    // Clicking the damaged place selects it, so the save goes there and leaves a readable setup
    // behind.
    setups.place(1)->click();
    setups.saveButton()->click();
    settle();
    EXPECT_EQ(setups.place(1)->label(), "2 Gig");
    EXPECT_EQ(setups.place(1)->toolTip(), "Load setup");
}

TEST_F(MainWindowUi, setupButtonsTellWhetherAClickSwitchesAtOnceAndTheLoadStripShowsTheMemory) {
    // An ASSERT inside a lambda leaves only the lambda: a failed write is reported, but the test
    // carries on.
    auto setup = [&](int place, const PluginComponent& c) {
        SlotConfig config;
        config.pluginID = idOf(c);
        config.channel = 1;
        ASSERT_TRUE(writeSetup(dir.path(), place, {"Setup", {{config, std::nullopt}}}));
    };
    setup(0, piano);
    setup(1, organ);
    setup(2, organ);
    // Room for one instance only: setup 2 is ready, setup 3 loads on recall.
    prefs.setInt(ReadySetups::budgetKey, std::int64_t(ReadySetups::leastInstanceMemory * 3 / 2));
    // The budget is one and a half times the least an instance is counted as, so after the first
    // organ half a share is left, too little for the second.
    show();
    // Makes the first setup active before the start, so the other two are the candidates for being
    // made ready. The active one carries no note in its tooltip.
    h().clickSetup(0);
    startAndLoadShown();
    settle();
    SetupsGroup& setups = *view().setups();
    EXPECT_EQ(setups.place(0)->toolTip(), "Load setup");
    EXPECT_EQ(setups.place(1)->toolTip(), "Load setup – ready (1 MB)");
    EXPECT_EQ(setups.place(2)->toolTip(), "Load setup – loads on recall");
    auto* load = window().findChild<LoadMeterView*>();
    ASSERT_TRUE(load);
    // isVisibleTo asks whether the label would show inside the window, whatever the state of the
    // window itself.
    EXPECT_TRUE(load->readyValue()->isVisibleTo(&window()));
    EXPECT_EQ(load->readyValue()->text(), "1 MB");
    if (const char* keep = std::getenv("TESSIRO_KEEP_SHOTS"))
        window().grab().save(QString(keep) + "/ready-setups.png");

    // Readiness ends with the host: the tooltip loses its note and the memory figure is hidden.
    h().stop();
    settle();
    EXPECT_EQ(setups.place(1)->toolTip(), "Load setup");
    EXPECT_FALSE(load->readyValue()->isVisibleTo(&window()));
}
