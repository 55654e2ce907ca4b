/*
 * Checks a slot's row in the main window against the slot it stands for. Most tests change the
 * slot, the simulated plug-ins or the MIDI sources and read the row's widgets, then work a widget
 * and read the slot. Together they cover empty, missing, failed, running and external instruments,
 * as well as the level controls, the meter's colours and the menu. Picks in a combo box take two
 * steps, setting the index and emitting activated(), since Qt emits that signal only for a user's
 * own choice.
 */
#include "UiFixture.h"

#include "ui/ChannelPicker.h"
#include "ui/LevelBar.h"
#include "ui/MidiInputPicker.h"
#include "ui/PluginPicker.h"
#include "ui/StatusIcon.h"
#include "ui/Theme.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class SlotRowUi : public UiFixture {};

// Returns the entries in display order. One without text comes back as an empty string, so
// comparing with a whole list also checks where the gap in the menu lies.
QStringList entries(const QComboBox& box) {
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemText(i);
    return list;
}

} // namespace

TEST_F(SlotRowUi, anEmptySlotShowsEmptyAndDisablesWhatNeedsAnInstrument) {
    show();
    SlotRow& r = row(0);
    EXPECT_EQ(r.pluginPicker()->currentText(), "— empty —");
    EXPECT_TRUE(r.statusIcon()->toolTip().isEmpty());
    EXPECT_FALSE(r.statusIcon()->isSpinning());
    EXPECT_FALSE(r.windowButton()->isEnabled());
    EXPECT_FALSE(r.holdSwitch()->isEnabled());
    EXPECT_FALSE(r.clearButton()->isEnabled());
    // Mute and channel belong to the slot rather than to its instrument, so they work without one.
    EXPECT_TRUE(r.muteSwitch()->isEnabled());
    EXPECT_TRUE(r.channelPicker()->isEnabled());
    // Slots start on the channel that matches their position: index 0 on channel 1, index 7 on
    // channel 8.
    EXPECT_EQ(r.channelPicker()->currentText(), "Channel 1");
    EXPECT_EQ(row(7).channelPicker()->currentText(), "Channel 8");
}

TEST_F(SlotRowUi, aPluginThatIsNotInstalledStaysSelectedAsUnavailableUntilAnotherChoice) {
    show();
    h().slot(2).setPluginID("61756D75-DEADBEEF-41434D45");
    PluginPicker& picker = *row(2).pluginPicker();
    EXPECT_EQ(picker.currentText(), "Plug-in unavailable");
    // Clearing must be possible here, because the slot still holds an ID although nothing can be
    // loaded for it.
    EXPECT_TRUE(row(2).clearButton()->isEnabled());

    picker.setCurrentIndex(0);
    Q_EMIT picker.activated(0); // the user picks "— empty —"
    EXPECT_EQ(h().slot(2).pluginID.get(), "");
    // The extra entry exists just for the missing plug-in and goes once the slot no longer refers
    // to it.
    EXPECT_FALSE(entries(picker).contains("Plug-in unavailable"));
    EXPECT_EQ(picker.currentText(), "— empty —");
    EXPECT_FALSE(row(2).clearButton()->isEnabled());
}

TEST_F(SlotRowUi, thePluginMenuListsTheCatalogueAndIsNotRebuiltByMeterUpdates) {
    show();
    PluginPicker& picker = *row(0).pluginPicker();
    EXPECT_EQ(entries(picker), (QStringList{"— empty —", "EXT IN – external instrument", "",
                                            "Acme: Organ", "Acme: Piano"}));
    // Compared before and after instead of with a fixed number, as building the window may fill
    // the menu more than once.
    int rebuilt = picker.rebuilds();
    h().slot(0).meter.level.set(0.5f);
    h().slot(0).setGainDb(-3);
    EXPECT_EQ(picker.rebuilds(), rebuilt);

    // Found by the stored ID, so the test does not depend on where the sorted menu puts the entry.
    int pianoIndex = picker.findData(QString::fromStdString(idOf(piano)));
    picker.setCurrentIndex(pianoIndex);
    Q_EMIT picker.activated(pianoIndex);
    EXPECT_EQ(h().slot(0).pluginID.get(), idOf(this->piano));
    EXPECT_EQ(picker.currentText(), "Acme: Piano");
}

TEST_F(SlotRowUi, anEntryThatCanNeverLoadIsListedDisabledWithItsReasonAsTooltip) {
    auto old = component(0x4F4C4453, "Acme", "Old");
    // A reason that is not empty is what marks the component as unable to load; the menu then
    // repeats it as the tooltip.
    old.unavailableReason = "The plug-in needs the LV2 feature urn:old, which Tessiro does not "
                            "offer";
    plugins.addInstrument(old);
    show();
    PluginPicker& picker = *row(0).pluginPicker();
    // Whether a single entry can be picked is a flag of the model's item, which QComboBox itself
    // does not offer, hence the cast to the model type.
    auto* items = qobject_cast<QStandardItemModel*>(picker.model());
    ASSERT_TRUE(items);
    const int at = picker.findData(QString::fromStdString(idOf(old)));
    ASSERT_GE(at, 0);
    EXPECT_EQ(picker.itemText(at), "Acme: Old (unavailable)");
    EXPECT_EQ(picker.itemData(at, Qt::ToolTipRole).toString(),
              QString::fromStdString(old.unavailableReason));
    EXPECT_FALSE(items->item(at)->isEnabled());
    const int usable = picker.findData(QString::fromStdString(idOf(piano)));
    EXPECT_TRUE(items->item(usable)->isEnabled());
    // No tooltip data at all, rather than an empty text.
    EXPECT_TRUE(picker.itemData(usable, Qt::ToolTipRole).isNull());
}

TEST_F(SlotRowUi, anUnpluggedSourceShowsAsDisconnectedUntilItIsBackAndListedByName) {
    show();
    h().slot(1).setSourceUID(4242);
    MidiInputPicker& picker = *row(1).inputPicker();
    EXPECT_EQ(picker.currentText(), "Disconnected device");

    midi.scriptedSources.push_back({{4242, "Nord Stage"}});
    midi.triggerSetupChange();
    // Runs what the change notice may have put on the loop before the picker is read.
    loop.runPending();
    EXPECT_EQ(picker.currentText(), "Nord Stage");
    EXPECT_FALSE(entries(picker).contains("Disconnected device"));

    // Choosing the computer keyboard stores its id.
    int keyboard = entries(picker).indexOf("Computer keyboard");
    picker.setCurrentIndex(keyboard);
    Q_EMIT picker.activated(keyboard);
    EXPECT_EQ(h().slot(1).sourceUID.get(), keyboardSourceUID);
    // The choice was made in row 1; row 0 keeps its default.
    EXPECT_EQ(row(0).inputPicker()->currentText(), "All inputs");
}

TEST_F(SlotRowUi, theLevelSliderEndsAtMinus40AndPlus12AndADoubleClickReturnsToZero) {
    show();
    SlotRow& r = row(3);
    EXPECT_EQ(r.levelText()->text(), "+0 dB");
    r.levelSlider()->setFocus();
    // End and Home jump to the slider's limits, so these keys check the range itself: 12 dB at the
    // top and -40 dB at the bottom.
    QTest::keyClick(r.levelSlider(), Qt::Key_End);
    EXPECT_FLOAT_EQ(h().slot(3).gainDb.get(), 12.0f);
    EXPECT_EQ(r.levelText()->text(), "+12 dB");
    QTest::keyClick(r.levelSlider(), Qt::Key_Home);
    EXPECT_FLOAT_EQ(h().slot(3).gainDb.get(), -40.0f);
    EXPECT_EQ(r.levelText()->text(), "-40 dB");

    QTest::mouseDClick(r.levelText(), Qt::LeftButton);
    EXPECT_FLOAT_EQ(h().slot(3).gainDb.get(), 0.0f);
    EXPECT_EQ(r.levelText()->text(), "+0 dB");
    // The slider has to follow as well, or its next move would start from the old position.
    EXPECT_EQ(r.levelSlider()->value(), 0);

    // The label rounds to whole decibels, so -6.4 reads as -6.
    h().slot(3).setGainDb(-6.4f);
    EXPECT_EQ(r.levelText()->text(), "-6 dB");
}

TEST_F(SlotRowUi, theLevelBarIsGreenUpTo085OrangeAboveAndRedWheneverClipping) {
    show();
    struct Case {
        float level;
        bool clipping;
        QColor expected;
    };
    // 0.85 still counts as green and 0.86 is the first orange level here. Clipping overrides both
    // ranges, which 0.2 and 0.95 show by being red.
    const Case cases[] = {
        {0.5f, false, Theme::green()},   {0.85f, false, Theme::green()},
        {0.86f, false, Theme::orange()}, {1.0f, false, Theme::orange()},
        {0.2f, true, Theme::red()},      {0.95f, true, Theme::red()},
    };
    LevelBar& bar = *row(0).levelBar();
    MeterState& meter = h().slot(0).meter;
    for (const Case& c : cases) {
        meter.level.set(c.level);
        meter.clipping.set(c.clipping);
        QImage image = bar.grab().toImage();
        // A tenth of the width lies inside the lit part even at the lowest level tested, 0.2.
        QColor seen = image.pixelColor(image.width() / 10, image.height() / 2);
        EXPECT_EQ(seen.rgb(), c.expected.rgb()) << c.level << " clipping " << c.clipping;
        // Past the level only the faint track shows.
        QColor beyond = image.pixelColor(image.width() - 2, image.height() / 2);
        // Levels from 0.9 up are left out, as the lit part may reach the sampled pixel two from
        // the right edge. At 0.86 a bar 100 pixels wide is lit to about 86, well short of 98.
        if (c.level < 0.9f) {
            EXPECT_NE(beyond.rgb(), c.expected.rgb()) << c.level;
        }
    }
}

TEST_F(SlotRowUi, holdAndThePluginWindowButtonWorkOnlyWhileTheInstrumentRuns) {
    show();
    h().slot(0).setPluginID(idOf(piano));
    SlotRow& r = row(0);
    // Choosing an instrument is not enough: with the host stopped nothing is loaded, so there are
    // no notes to hold and no window to open.
    EXPECT_FALSE(r.holdSwitch()->isEnabled());
    EXPECT_FALSE(r.windowButton()->isEnabled());

    startAndLoadShown();
    EXPECT_TRUE(r.holdSwitch()->isEnabled());
    EXPECT_TRUE(r.windowButton()->isEnabled());
    EXPECT_EQ(r.windowButton()->toolTip(), "Plug-in window");
    r.holdSwitch()->click();
    EXPECT_TRUE(h().slot(0).hold.get());
    r.muteSwitch()->click();
    EXPECT_TRUE(h().slot(0).muted.get());

    h().stop();
    EXPECT_FALSE(r.holdSwitch()->isEnabled());
    EXPECT_FALSE(r.holdSwitch()->isChecked()); // unloading let go of the held notes
    EXPECT_FALSE(r.windowButton()->isEnabled());
}

TEST_F(SlotRowUi, anExtInSlotOffersItsSettingsWhateverItsStatus) {
    show();
    SlotRow& r = row(4);
    h().slot(4).setPluginID(std::string(extInPluginID));
    EXPECT_EQ(r.pluginPicker()->currentText(), "EXT IN – external instrument");
    // The host was never started here, yet the button works, because these settings belong to the
    // slot and not to a loaded plug-in.
    EXPECT_TRUE(r.windowButton()->isEnabled());
    EXPECT_EQ(r.windowButton()->toolTip(), "EXT IN settings");
    r.windowButton()->click();
    EXPECT_TRUE(h().slot(4).showExtSettings.get());
}

TEST_F(SlotRowUi, aFailedSlotShowsItsReasonOnTheWarningIcon) {
    // Replaces the working organ under the same ID, so the slot finds it in the catalogue and
    // fails only on loading it.
    plugins.removeInstrument(organ);
    plugins.addInstrument(organ, SimPluginBehaviour::failingEverywhere("The organ is broken"));
    show();
    h().slot(5).setPluginID(idOf(organ));
    startAndLoadShown();
    EXPECT_EQ(h().slot(5).status.get().kind, SlotStatus::Kind::failed);
    // Tested with contains(), so the tooltip may put words of its own around the reason.
    EXPECT_TRUE(row(5).statusIcon()->toolTip().contains("The organ is broken"));
    // Everything that lets the user recover stays usable.
    EXPECT_TRUE(row(5).pluginPicker()->isEnabled());
    EXPECT_TRUE(row(5).clearButton()->isEnabled());
    row(5).clearButton()->click();
    EXPECT_EQ(h().slot(5).pluginID.get(), "");
    EXPECT_TRUE(row(5).statusIcon()->toolTip().isEmpty());
}

TEST_F(SlotRowUi, theRowMenuOffersToRunThePlugInInItsOwnProcessAndShowsTheChoice) {
    show();
    SlotRow& r = row(2);
    QAction* action = r.ownProcessAction();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "Run in its own process");
    // Both this and the policy below are needed: ActionsContextMenu makes Qt build the context
    // menu from the widget's own actions.
    EXPECT_TRUE(r.actions().contains(action));
    EXPECT_EQ(r.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_FALSE(action->isChecked());
    action->trigger();
    EXPECT_TRUE(h().slot(2).ownProcess.get());
    // Changed at the slot this time, to see the check mark follow without a click.
    h().slot(2).setOwnProcess(false);
    EXPECT_FALSE(action->isChecked());
}
