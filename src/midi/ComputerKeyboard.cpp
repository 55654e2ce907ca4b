/*
 * Turns key events into MIDI messages handed to forward_, and into changes of octave, velocity and
 * channel. handleKey() first settles key-ups of sounding keys, then filters out what belongs to
 * the application, then looks the key up as a control, channel or note key. heldKeys_ remembers
 * the note and channel each key started with, so a release matches its note-on even after the
 * octave or channel has changed. The hold key only calls back to the owner; toggleKeyboardHold()
 * works out the changes from the facts it is given.
 */
#include "midi/ComputerKeyboard.h"

#include "midi/KeyCode.h"
#include "midi/MidiTexts.h"
#include "util/Lang.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessiro {

namespace {

using namespace keyCode;

// Must equal the router's own keyboardTag: origin() there recognises the keyboard by this value.
constexpr int keyboardTag = 0;

struct NoteKey {
    std::uint16_t code;
    int semitone;
};

// White keys A S D F G H J K L ; ' and the black keys between them, from C up to F above.
constexpr NoteKey keyToSemitone[] = {
    {a, 0}, {w, 1},  {s, 2},  {e, 3},  {d, 4},  {f, 5},  {t, 6},  {g, 7},          {y, 8},
    {h, 9}, {u, 10}, {j, 11}, {k, 12}, {o, 13}, {l, 14}, {p, 15}, {semicolon, 16}, {quote, 17},
};

// The place in the table gives the channel. The codes do not run in order (digit5 is 0x17, digit6
// is 0x16), so the channel cannot be calculated from the code.
constexpr std::uint16_t numberKeyToChannel[] = {digit1, digit2, digit3, digit4,
                                                digit5, digit6, digit7, digit8};

constexpr std::uint16_t controlKeys[] = {z, x, c, v, b};

std::optional<int> semitoneFor(std::uint16_t code) {
    for (const NoteKey& key : keyToSemitone) {
        if (key.code == code) return key.semitone;
    }
    return std::nullopt;
}

std::optional<int> channelFor(std::uint16_t code) {
    for (int i = 0; i < 8; ++i) {
        if (numberKeyToChannel[i] == code) return i + 1;
    }
    return std::nullopt;
}

bool isControlKey(std::uint16_t code) {
    return std::find(std::begin(controlKeys), std::end(controlKeys), code) != std::end(controlKeys);
}

// Channels count from 1 but the status byte holds 0-15. The clamp keeps an out-of-range channel
// from spilling into the message type: 17 gives 15, not 16, which would turn 0x90 into 0xA0.
std::uint8_t channelNibble(int channel) {
    return std::uint8_t(std::clamp(channel - 1, 0, 15));
}

} // namespace

ComputerKeyboard::ComputerKeyboard(Forward forward, std::function<void()> holdKey)
    : forward_(std::move(forward)), holdKey_(std::move(holdKey)) {
    // Keys still down end at the switch. Their later key-ups find no held entry and are passed on
    // to the application.
    enabledObserver_ = keyboardEnabled.observe([this](bool enabled) {
        if (!enabled) releaseAllKeyboardNotes();
    });
}

bool ComputerKeyboard::handleKey(const KeyEvent& event) {
    // A key that sounds is always released by its key-up, even when a modifier went down or a
    // text field took the focus meanwhile: passing that key-up on would leave the note hanging.
    if (!event.down) {
        if (auto held = heldKeys_.find(event.keyCode); held != heldKeys_.end()) {
            // Copied because erasing destroys the entry, and erased before sending so that code
            // run by forward_ no longer finds the key held.
            const HeldKey key = held->second;
            heldKeys_.erase(held);
            noteOff(key);
            return true;
        }
    }

    if (!keyboardEnabled.get() || event.commandModifier || event.textFieldFocused) return false;

    const std::optional<int> semitone = semitoneFor(event.keyCode);
    const std::optional<int> channel = channelFor(event.keyCode);
    const bool controlKey = isControlKey(event.keyCode);
    if (!semitone && !channel && !controlKey) return false;

    // Key-ups of held keys were handled above; the rest have nothing to release.
    if (!event.down) return true;
    // Auto-repeat is swallowed without effect; otherwise a key kept down would run through the
    // octaves or velocities.
    if (event.isRepeat) return true;

    if (controlKey) {
        control(event.keyCode);
        return true;
    }
    if (channel) {
        keyboardChannel.set(*channel);
        return true;
    }

    // Octave -1 starts at note 0, hence the + 1: at octave 4 the A key gives (4 + 1) * 12 + 0 = 60
    // and K gives 72.
    const int note = (keyboardOctave.get() + 1) * 12 + *semitone;
    // A second key-down for a held key must not overwrite its entry, or the first note would lose
    // its release.
    if (note > 127 || heldKeys_.contains(event.keyCode)) return true;
    const int noteChannel = keyboardChannel.get();
    heldKeys_[event.keyCode] = HeldKey{note, noteChannel};
    forward_(std::uint8_t(0x90 + channelNibble(noteChannel)), std::uint8_t(note),
             std::uint8_t(std::clamp(keyboardVelocity.get(), 0, 127)), keyboardTag);
    return true;
}

void ComputerKeyboard::control(std::uint16_t keyCode) {
    switch (keyCode) {
    case z:
        // Sounding keys are untouched by an octave change; they end at the pitch stored in
        // heldKeys_.
        keyboardOctave.set(std::max(minOctave, keyboardOctave.get() - 1));
        break;
    case x:
        keyboardOctave.set(std::min(maxOctave, keyboardOctave.get() + 1));
        break;
    case c:
        // Calling an empty std::function would throw.
        if (holdKey_) holdKey_();
        break;
    case v:
        // Stops at 1 because a note-on with velocity 0 means a release. From 100 the steps are 80,
        // 60, 40, 20, 1, and going up again gives 21, 41.
        keyboardVelocity.set(std::max(1, keyboardVelocity.get() - velocityStep));
        break;
    case b:
        keyboardVelocity.set(std::min(127, keyboardVelocity.get() + velocityStep));
        break;
    default:
        break;
    }
}

void ComputerKeyboard::noteOff(const HeldKey& key) {
    forward_(std::uint8_t(0x80 + channelNibble(key.channel)), std::uint8_t(key.note), 0,
             keyboardTag);
}

void ComputerKeyboard::releaseAllKeyboardNotes() {
    // Taken first: a listener of the messages may press or release keys itself.
    auto keys = std::exchange(heldKeys_, {});
    for (const auto& [code, key] : keys)
        noteOff(key);
}

// The second C is the K key; the keys beyond it, up to F, are not part of the text.
std::string ComputerKeyboard::keyboardInfo() const {
    const int octave = keyboardOctave.get();
    std::string text = "C";
    text += std::to_string(octave);
    text += "–C";
    text += std::to_string(octave + 1);
    text += ", ";
    text += midiTexts::velocity.get();
    text += ' ';
    text += std::to_string(keyboardVelocity.get());
    return text;
}

// Changes nothing itself. The first pass finds out whether every target is on, the second lists
// the targets that differ from the new state. On channel 2, with slot 0 Omni and on, slot 1 on
// channel 2 and off, and slot 2 on channel 3, the result is only slot 1 switched on.
std::vector<HoldChange>
ComputerKeyboard::toggleKeyboardHold(std::span<const SlotHoldFacts> slots) const {
    const int channel = keyboardChannel.get();
    auto isTarget = [channel](const SlotHoldFacts& slot) {
        return slot.playsSomething && (slot.channel == 0 || slot.channel == channel);
    };

    bool anyTarget = false;
    bool allHeld = true;
    for (const SlotHoldFacts& slot : slots) {
        if (!isTarget(slot)) continue;
        anyTarget = true;
        allHeld = allHeld && slot.hold;
    }
    std::vector<HoldChange> changes;
    if (!anyTarget) return changes;

    const bool hold = !allHeld;
    for (const SlotHoldFacts& slot : slots) {
        if (isTarget(slot) && slot.hold != hold) changes.push_back({slot.slot, hold});
    }
    std::sort(changes.begin(), changes.end(),
              [](const HoldChange& lhs, const HoldChange& rhs) { return lhs.slot < rhs.slot; });
    return changes;
}

} // namespace tessiro
