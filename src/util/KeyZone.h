#pragma once

#include <cstdint>

namespace tessiro {

inline constexpr int lowestNote = 0;
inline constexpr int highestNote = 127;
inline constexpr int maximumTranspose = 48;

// The keys a slot answers to and how far it shifts them. The default passes every key
// unchanged.
struct KeyZone {
    int lowNote = lowestNote;
    int highNote = highestNote;
    int transpose = 0; // semitones, -48..+48

    bool operator==(const KeyZone&) const = default;

    bool isDefault() const noexcept { return *this == KeyZone{}; }

    // The pitch a key sounds at in this zone, or -1 when the key is outside the range or the
    // shifted pitch leaves 0-127.
    int map(int note) const noexcept {
        if (note < lowNote || note > highNote) return -1;
        const int shifted = note + transpose;
        return shifted < lowestNote || shifted > highestNote ? -1 : shifted;
    }

    static bool validNote(std::int64_t v) noexcept { return v >= lowestNote && v <= highestNote; }
    static bool validTranspose(std::int64_t v) noexcept {
        return v >= -maximumTranspose && v <= maximumTranspose;
    }
};

} // namespace tessiro
