/*
 * Feeds key events into a ComputerKeyboard and checks the MIDI messages it sends, its octave,
 * velocity and channel, and the hold changes it proposes for slots. The fixture's two callbacks
 * collect messages in sent and count presses of the hold key. press() and release() return what
 * handleKey() returns: true when the keyboard took the key, false when the key is to be passed on.
 * A fresh keyboard is at octave 4, velocity 100 and channel 1, and the expected numbers start from
 * there. The last test covers the separate translation from XKB keycodes to key codes.
 */
#include "midi/ComputerKeyboard.h"

#include "midi/KeyCode.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tessiro;

namespace {

struct Sent {
    int status;
    int data1;
    int data2;
    int tag;
    bool operator==(const Sent&) const = default;
};

class ComputerKeyboardTest : public ::testing::Test {
protected:
    bool press(std::uint16_t code, bool repeat = false) {
        // The fields are the key code, down or up, auto-repeat, a modifier held, and typing in a
        // text field.
        return keyboard.handleKey({code, true, repeat, false, false});
    }
    bool release(std::uint16_t code) {
        return keyboard.handleKey({code, false, false, false, false});
    }
    void tap(std::uint16_t code, int times = 1) {
        for (int i = 0; i < times; ++i) {
            press(code);
            release(code);
        }
    }
    // The note a key plays now, sent as a note-on and then released.
    int noteOf(std::uint16_t code) {
        // Earlier messages are thrown away, so afterwards sent holds just this key's own messages,
        // and a test can go on to read the velocity from them. A key that sends nothing gives -1.
        sent.clear();
        tap(code);
        return sent.empty() ? -1 : sent.front().data1;
    }

    std::vector<Sent> sent;
    int holdPresses = 0;
    // Comes after sent and holdPresses because its callbacks write to them and they must outlive
    // it.
    ComputerKeyboard keyboard{
        [this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int tag) {
            sent.push_back({status, data1, data2, tag});
        },
        [this] { ++holdPresses; }};
};

TEST_F(ComputerKeyboardTest, noteKeysPlayFromTheCOfTheOctaveOnTheKeyboardChannel) {
    EXPECT_TRUE(press(keyCode::a));
    EXPECT_TRUE(release(keyCode::a));
    EXPECT_EQ(sent, (std::vector<Sent>{{0x90, 60, 100, 0}, {0x80, 60, 0, 0}}));

    // The keys climb in semitones from C at 60 to the F at 77, seventeen semitones higher.
    const std::vector<std::pair<std::uint16_t, int>> keys = {
        {keyCode::a, 60},         {keyCode::w, 61},     {keyCode::s, 62}, {keyCode::e, 63},
        {keyCode::d, 64},         {keyCode::f, 65},     {keyCode::t, 66}, {keyCode::g, 67},
        {keyCode::y, 68},         {keyCode::h, 69},     {keyCode::u, 70}, {keyCode::j, 71},
        {keyCode::k, 72},         {keyCode::o, 73},     {keyCode::l, 74}, {keyCode::p, 75},
        {keyCode::semicolon, 76}, {keyCode::quote, 77},
    };
    for (auto [code, note] : keys)
        EXPECT_EQ(noteOf(code), note) << "key code " << code;
}

TEST_F(ComputerKeyboardTest, octaveStopsAt8AndMinus1) {
    tap(keyCode::x, 4);
    EXPECT_EQ(keyboard.keyboardOctave.get(), 8);
    tap(keyCode::x);
    EXPECT_EQ(keyboard.keyboardOctave.get(), 8);
    // The C of octave 8 is 12 * (8 + 1) = 108, and the quote key lies 17 above it: 125, still a
    // valid note. One octave more would give 137, past 127.
    EXPECT_EQ(noteOf(keyCode::quote), 125);

    keyboard.keyboardOctave.set(4);
    // Five taps lead from 4 down to -1; the sixth must change nothing.
    tap(keyCode::z, 6);
    EXPECT_EQ(keyboard.keyboardOctave.get(), -1);
    EXPECT_EQ(noteOf(keyCode::a), 0);
    Lang::setPolishForTesting(false);
    EXPECT_EQ(keyboard.keyboardInfo(), "C-1–C0, velocity 100");
}

TEST_F(ComputerKeyboardTest, infoReadsOctaveAndVelocityInBothLanguages) {
    Lang::setPolishForTesting(false);
    EXPECT_EQ(keyboard.keyboardInfo(), "C4–C5, velocity 100");
    Lang::setPolishForTesting(true);
    EXPECT_EQ(keyboard.keyboardInfo(), "C4–C5, dynamika 100");
    // The language is a static setting, so it is put back to keep Polish text out of tests that
    // run later in the same process.
    Lang::setPolishForTesting(false);
}

TEST_F(ComputerKeyboardTest, velocityStepsBy20BetweenOneAnd127) {
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        tap(keyCode::v);
        seen.push_back(keyboard.keyboardVelocity.get());
    }
    // 20 - 20 would be 0, and a note-on with velocity 0 means a release in MIDI, so the lower
    // limit is 1.
    EXPECT_EQ(seen, (std::vector<int>{80, 60, 40, 20, 1, 1}));

    seen.clear();
    for (int i = 0; i < 8; ++i) {
        tap(keyCode::b);
        seen.push_back(keyboard.keyboardVelocity.get());
    }
    // Steps count from the clamped value 1, hence 21, 41 and so on; 121 + 20 = 141 is cut to 127.
    EXPECT_EQ(seen, (std::vector<int>{21, 41, 61, 81, 101, 121, 127, 127}));
    EXPECT_EQ(noteOf(keyCode::a), 60);
    EXPECT_EQ(sent.front().data2, 127);
}

TEST_F(ComputerKeyboardTest, repeatsOfAHeldKeyAreSwallowed) {
    press(keyCode::a);
    // A repeat sends nothing but still returns true, so that it isn't passed on as an ordinary key
    // press.
    EXPECT_TRUE(press(keyCode::a, true));
    EXPECT_TRUE(press(keyCode::a, true));
    EXPECT_TRUE(press(keyCode::a)); // already down: plays nothing
    release(keyCode::a);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x90, 60, 100, 0}, {0x80, 60, 0, 0}}));
}

TEST_F(ComputerKeyboardTest, numberKeysSetTheChannelAndANoteEndsOnTheChannelItStartedOn) {
    std::vector<int> stored;
    auto persist =
        keyboard.keyboardChannel.observe([&](int channel) { stored.push_back(channel); });
    press(keyCode::a);
    EXPECT_TRUE(press(keyCode::digit2));
    release(keyCode::digit2);
    tap(keyCode::x); // and the octave too
    release(keyCode::a);
    press(keyCode::a);
    // The release keeps status 0x80 and note 60 although channel and octave changed while the key
    // was down. The next press uses the new ones: 0x91 for channel 2, and 12 * (5 + 1) = 72.
    EXPECT_EQ(sent, (std::vector<Sent>{{0x90, 60, 100, 0}, {0x80, 60, 0, 0}, {0x91, 72, 100, 0}}));

    const std::uint16_t digits[] = {keyCode::digit1, keyCode::digit2, keyCode::digit3,
                                    keyCode::digit4, keyCode::digit5, keyCode::digit6,
                                    keyCode::digit7, keyCode::digit8};
    for (int channel = 8; channel >= 1; --channel)
        tap(digits[channel - 1]);
    // The first 2 comes from the press of digit 2 above. The observer isn't told the initial
    // channel 1 when it registers, or the list would begin with 1.
    EXPECT_EQ(stored, (std::vector<int>{2, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(ComputerKeyboardTest, losingTheFocusReleasesEveryKeyAndTheLaterKeyUpSendsNothing) {
    press(keyCode::a);
    press(keyCode::d);
    sent.clear();
    // Sends one note-off per sounding key and forgets the keys, which is why their later key-ups
    // send nothing.
    keyboard.releaseAllKeyboardNotes();
    EXPECT_EQ(sent, (std::vector<Sent>{{0x80, 60, 0, 0}, {0x80, 64, 0, 0}}));
    sent.clear();
    release(keyCode::a);
    release(keyCode::d);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ComputerKeyboardTest, disablingReleasesKeysAndPassesEverythingOnAfterwards) {
    press(keyCode::a);
    sent.clear();
    keyboard.keyboardEnabled.set(false);
    EXPECT_EQ(sent, (std::vector<Sent>{{0x80, 60, 0, 0}}));
    // The note was already ended by the switch, so the key-up has nothing left to release and is
    // passed on.
    EXPECT_FALSE(release(keyCode::a));
    EXPECT_FALSE(press(keyCode::s));
    EXPECT_FALSE(press(keyCode::x));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(keyboard.keyboardOctave.get(), 4);

    keyboard.keyboardEnabled.set(true);
    EXPECT_TRUE(press(keyCode::s));
}

TEST_F(ComputerKeyboardTest, modifiersTextFieldsAndUnlistedKeysArePassedOn) {
    // None of these keys is sounding, so with a modifier or in a text field both the key-down and
    // the key-up are passed on, and neither octave nor channel moves.
    for (std::uint16_t code :
         {keyCode::a, keyCode::s, keyCode::d, keyCode::f, keyCode::x, keyCode::digit2}) {
        EXPECT_FALSE(keyboard.handleKey({code, true, false, true, false})) << "with Control";
        EXPECT_FALSE(keyboard.handleKey({code, false, false, true, false}));
        EXPECT_FALSE(keyboard.handleKey({code, true, false, false, true})) << "in a text field";
        EXPECT_FALSE(keyboard.handleKey({code, false, false, false, true}));
    }
    for (std::uint16_t code :
         {keyCode::space, keyCode::digit9, keyCode::digit0, keyCode::q, keyCode::returnKey}) {
        EXPECT_FALSE(press(code));
        EXPECT_FALSE(release(code));
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(keyboard.keyboardOctave.get(), 4);
    EXPECT_EQ(keyboard.keyboardChannel.get(), 1);
}

TEST_F(ComputerKeyboardTest, aSoundingKeyIsReleasedEvenWhenAModifierWentDownMeanwhile) {
    press(keyCode::a);
    // Unlike a key-up with no note behind it, this one is taken: passing it on would leave note 60
    // sounding.
    EXPECT_TRUE(keyboard.handleKey({keyCode::a, false, false, true, false}));
    press(keyCode::s);
    EXPECT_TRUE(keyboard.handleKey({keyCode::s, false, false, false, true}));
    EXPECT_EQ(sent,
              (std::vector<Sent>{
                  {0x90, 60, 100, 0}, {0x80, 60, 0, 0}, {0x90, 62, 100, 0}, {0x80, 62, 0, 0}}));
}

TEST_F(ComputerKeyboardTest, theHoldKeyAsksTheOwnerAndControlKeyUpsAreTaken) {
    EXPECT_TRUE(press(keyCode::c));
    // The repeat and the release are taken too, but the owner is asked once per real press.
    EXPECT_TRUE(press(keyCode::c, true));
    EXPECT_TRUE(release(keyCode::c));
    EXPECT_EQ(holdPresses, 1);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ComputerKeyboardTest, holdToggleSwitchesTheKeyboardChannelAndOmniSlotsTogether) {
    // Each entry is slot, whether it plays, its channel (0 for Omni) and its hold state. With the
    // keyboard on channel 1 the targets are slots 0, 2 and 4. Two of them aren't held, so the
    // toggle turns hold on, and slot 2 needs no change.
    std::vector<SlotHoldFacts> slots = {
        {0, true, 0, false},  // Omni
        {1, true, 2, false},  // another channel: untouched
        {2, true, 0, true},   // Omni, already held
        {3, false, 0, false}, // plays nothing
        {4, true, 1, false},  // the keyboard channel
    };
    auto changes = keyboard.toggleKeyboardHold(slots);
    EXPECT_EQ(changes.size(), 2u);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].slot, 0);
    EXPECT_TRUE(changes[0].hold);
    EXPECT_EQ(changes[1].slot, 4);
    EXPECT_TRUE(changes[1].hold);

    // toggleKeyboardHold() just returns changes, so the test applies them itself. Slot numbers
    // equal positions in this list, which makes the indexing valid.
    for (auto& change : changes)
        slots[change.slot].hold = change.hold;
    // Now the targets 0, 2 and 4 are all held, so the same toggle turns hold off for each.
    changes = keyboard.toggleKeyboardHold(slots);
    ASSERT_EQ(changes.size(), 3u);
    for (auto& change : changes)
        EXPECT_FALSE(change.hold);
    EXPECT_EQ(changes[0].slot, 0);
    EXPECT_EQ(changes[1].slot, 2);
    EXPECT_EQ(changes[2].slot, 4);

    // The last changes weren't applied, so 0, 2 and 4 still count as held. On channel 2 the
    // targets are 0, 1 and 2, and one target without hold is enough to choose switching on.
    keyboard.keyboardChannel.set(2);
    changes = keyboard.toggleKeyboardHold(slots);
    ASSERT_EQ(changes.size(), 1u) << "slot 1 is the only target not held";
    EXPECT_EQ(changes[0].slot, 1);
}

TEST_F(ComputerKeyboardTest, holdToggleWithNoPlayingSlotChangesNothing) {
    // Slot 0 doesn't play and slot 1 listens on channel 5 while the keyboard is on 1, so there is
    // no target.
    const std::vector<SlotHoldFacts> slots = {{0, false, 0, false}, {1, true, 5, false}};
    EXPECT_TRUE(keyboard.toggleKeyboardHold(slots).empty());
    EXPECT_TRUE(keyboard.toggleKeyboardHold({}).empty());
}

TEST(KeyCodeForXkbKeycode, mapsEveryPlayingKeyOfAPcKeyboardToItsPosition) {
    struct Row {
        unsigned xkb;
        const char* key;
        int position;
    };
    // Position 0 is a real result, the A key, so a keycode without a mapping has to give nullopt
    // and not 0.
    const Row rows[] = {
        {38, "A", 0},  {25, "W", 13},     {39, "S", 1},  {26, "E", 14}, {40, "D", 2},
        {41, "F", 3},  {28, "T", 17},     {42, "G", 5},  {29, "Y", 16}, {43, "H", 4},
        {30, "U", 32}, {44, "J", 38},     {45, "K", 40}, {32, "O", 31}, {46, "L", 37},
        {33, "P", 35}, {47, ";", 41},     {48, "'", 39}, {10, "1", 18}, {11, "2", 19},
        {12, "3", 20}, {13, "4", 21},     {14, "5", 23}, {15, "6", 22}, {16, "7", 26},
        {17, "8", 28}, {52, "Z", 6},      {53, "X", 7},  {54, "C", 8},  {55, "V", 9},
        {56, "B", 11}, {65, "Space", 49}, {18, "9", 25}, {19, "0", 29},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(keyCodeForXkbKeycode(row.xkb), std::optional<std::uint16_t>(row.position))
            << row.key;
    }
    // 0 and 300 lie far outside the mapped keycodes, which run from 10 to 65 here, and must give
    // nullopt as well.
    for (unsigned modifierOrFunctionKey : {37u, 50u, 64u, 67u, 94u, 133u, 0u, 300u}) {
        EXPECT_EQ(keyCodeForXkbKeycode(modifierOrFunctionKey), std::nullopt)
            << modifierOrFunctionKey;
    }
}

} // namespace
