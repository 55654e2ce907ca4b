/*
 * Checks the row that sets the program change channel, its MIDI input and the tail limit. Each
 * choice is made in the widget and then looked for in the host's listening settings or in the
 * preferences, and a second window shows whether the values are read back. Another test covers how
 * the tail limit is written and parsed in each language.
 */
#include "ui/SetupSwitchRow.h"
#include "ui/ChannelPicker.h"
#include "ui/MidiInputPicker.h"
#include "ui/SetupsGroup.h"
#include "ui/UiFixture.h"

#include <QDoubleSpinBox>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class SetupSwitchRowTest : public UiFixture {};

} // namespace

TEST_F(SetupSwitchRowTest, programChangeAndTheTailLimitAreChosenHereAndKeptAsPreferences) {
    midi.scriptedSources = {{{4242, std::string("Stage keys")}, 0}};
    show();
    SetupSwitchRow& row = *view().setups()->switchRow();
    ChannelPicker& channel = *row.programChannel();
    MidiInputPicker& input = *row.programInput();
    EXPECT_EQ(channel.currentText(), "Off");
    EXPECT_FALSE(input.isEnabled()) << "an input matters once a channel is chosen";
    EXPECT_DOUBLE_EQ(row.tailLimit()->value(), 4.0);

    // setCurrentIndex() alone does not emit activated(), the signal Qt sends for a user's choice,
    // so the test emits it as well.
    channel.setCurrentIndex(channel.findData(2));
    Q_EMIT channel.activated(channel.currentIndex());
    EXPECT_EQ(h().programChangeSetups().listen().channel, 2);
    EXPECT_EQ(prefs.integer("setupProgramChannel"), 2);
    ASSERT_TRUE(input.isEnabled());
    // findText() gives -1 for a missing entry, and index -1 would clear the selection.
    const int stage = input.findText("Stage keys");
    ASSERT_GE(stage, 0);
    input.setCurrentIndex(stage);
    Q_EMIT input.activated(stage);
    EXPECT_EQ(h().programChangeSetups().listen().sourceUID, std::optional<std::int32_t>(4242));

    row.tailLimit()->setValue(2.5);
    EXPECT_DOUBLE_EQ(prefs.number("tailLimit"), 2.5);

    // Chosen values show again in a new window.
    show();
    // Fetched again because the first row belongs to the window that was just replaced.
    SetupSwitchRow& again = *view().setups()->switchRow();
    EXPECT_EQ(again.programChannel()->currentText(), "Channel 2");
    EXPECT_EQ(again.programInput()->currentText(), "Stage keys");
    EXPECT_DOUBLE_EQ(again.tailLimit()->value(), 2.5);
    view().setups()->grab().save("setup-switch-row.png");
}

TEST_F(SetupSwitchRowTest, theTailLimitIsWrittenAndReadAsTheLanguageWritesNumbers) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        show();
        QDoubleSpinBox& limit = *view().setups()->switchRow()->tailLimit();
        EXPECT_EQ(limit.text(), polish ? "4,0 s" : "4.0 s");
        EXPECT_DOUBLE_EQ(limit.valueFromText(polish ? "2,5 s" : "2.5 s"), 2.5);
        if (polish) view().setups()->grab().save("setup-switch-row-pl.png");
    }
    // This fixture adds no TearDown(), so the test itself puts English back after its Polish
    // round.
    Lang::setPolishForTesting(false);
}
