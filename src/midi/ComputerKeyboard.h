#pragma once

#include "util/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tessiro {

// One key press or release addressed to Tessiro's windows.
struct KeyEvent {
    std::uint16_t keyCode = 0; // position (midi/KeyCode.h)
    bool down = true;
    bool isRepeat = false;
    bool commandModifier = false;  // Control, Alt or Super held; Shift and Caps Lock do not count
    bool textFieldFocused = false; // an editable text field has the focus
};

// What the hold key needs to know of one slot.
struct SlotHoldFacts {
    int slot = 0;
    bool playsSomething = false; // a loaded plug-in or a running EXT IN
    int channel = 0;             // 0 Omni, 1-16
    bool hold = false;
};

struct HoldChange {
    int slot = 0;
    bool hold = false;
};

// The computer keyboard as a small MIDI keyboard: one and a half octaves on two letter rows,
// plus octave, velocity, hold and channel keys. Main thread.
class ComputerKeyboard {
public:
    using Forward = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       int sourceTag)>;

    static constexpr int minOctave = -1;
    static constexpr int maxOctave = 8;
    static constexpr int velocityStep = 20;

    // `forward` takes every message played (source tag 0); `holdKey` runs when the hold key is
    // pressed: the owner gathers the slots' facts and applies toggleKeyboardHold().
    ComputerKeyboard(Forward forward, std::function<void()> holdKey);
    ComputerKeyboard(const ComputerKeyboard&) = delete;
    ComputerKeyboard& operator=(const ComputerKeyboard&) = delete;

    // Switching off releases every key down.
    Observable<bool> keyboardEnabled{true};
    Observable<int> keyboardChannel{1}; // 1-16
    Observable<int> keyboardOctave{4};  // octave of the A key's C, -1...8
    Observable<int> keyboardVelocity{100};

    // True when the event was taken (swallowed); false passes it on to the application.
    bool handleKey(const KeyEvent& event);
    // Note-off for every key down; they are forgotten. Also on losing the focus.
    void releaseAllKeyboardNotes();
    // "C4–C5, velocity 100".
    std::string keyboardInfo() const;
    // The slots the hold key switches: those playing on the keyboard channel or Omni all go on,
    // or all off when every one of them is on already. Only real changes, in slot order.
    std::vector<HoldChange> toggleKeyboardHold(std::span<const SlotHoldFacts> slots) const;

private:
    struct HeldKey {
        int note;
        int channel;
    };

    void noteOff(const HeldKey& key);
    void control(std::uint16_t keyCode);

    Forward forward_;
    std::function<void()> holdKey_;
    std::map<std::uint16_t, HeldKey> heldKeys_;
    Connection enabledObserver_;
};

} // namespace tessiro
