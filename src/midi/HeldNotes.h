#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace tessiro {

// The releases a slot swallowed while its hold is on: one bit per (channel nibble, note).
class HeldNotes {
public:
    void insert(int channel, int note) noexcept { word(channel, note) |= bit(note); }

    // True when the note was held (and is no longer).
    bool remove(int channel, int note) noexcept {
        std::uint64_t& w = word(channel, note);
        const bool held = (w & bit(note)) != 0;
        w &= ~bit(note);
        return held;
    }

    bool empty() const noexcept {
        for (std::uint64_t w : bits_) {
            if (w) return false;
        }
        return true;
    }

    // Calls fn(channel, note) for every held note, channel by channel and upwards, and forgets
    // them all.
    template <class Fn> void takeAll(Fn&& fn) noexcept {
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            std::uint64_t w = std::exchange(bits_[i], 0);
            while (w) {
                const int offset = std::countr_zero(w);
                w &= w - 1;
                const int index = int(i) * 64 + offset;
                fn(index / notesPerChannel, index % notesPerChannel);
            }
        }
    }

private:
    static constexpr int notesPerChannel = 128;

    std::uint64_t& word(int channel, int note) noexcept {
        return bits_[std::size_t(((channel & 0x0F) * notesPerChannel + (note & 0x7F)) / 64)];
    }
    static std::uint64_t bit(int note) noexcept { return std::uint64_t{1} << (note & 63); }

    std::array<std::uint64_t, 16 * notesPerChannel / 64> bits_{};
};

} // namespace tessiro
