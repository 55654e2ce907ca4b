/*
 * Turns note numbers into names and typed text back into numbers, both counting octaves from -1 at
 * note 0. Names written for notes 0-127 parse back to the same number. Zone text reuses those
 * names for its range.
 */
#include "util/NoteNames.h"

#include "util/Trim.h"

#include <array>
#include <cctype>
#include <charconv>

namespace tessiro {

namespace {

constexpr std::array<std::string_view, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                    "F#", "G",  "G#", "A",  "A#", "B"};
// Semitones above C of the letters A-G.
constexpr std::array<int, 7> letterOffsets = {9, 11, 0, 2, 4, 5, 7};

// The whole text must be a number: trailing characters, empty text, a leading "+" or overflow give
// none.
std::optional<int> integer(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return {};
    return value;
}

} // namespace

std::string noteName(int note) {
    if (note < 0 || note > 127) return "?";
    // Note 61 gives index 1 and octave 5 - 1, so "C#4".
    return std::string(names[std::size_t(note % 12)]) + std::to_string(note / 12 - 1);
}

std::string keyZoneText(const KeyZone& zone) {
    std::string text;
    if (zone.lowNote != lowestNote || zone.highNote != highestNote) {
        text = noteName(zone.lowNote) + "\u2013" + noteName(zone.highNote);
    }
    if (zone.transpose != 0) {
        if (!text.empty()) text += ' ';
        // std::to_string supplies the minus sign itself.
        text += (zone.transpose > 0 ? "+" : "") + std::to_string(zone.transpose);
    }
    return text;
}

std::optional<int> parseNoteName(std::string_view text) {
    const std::string clean = trimmed(text);
    std::string_view t = clean;
    if (t.empty()) return {};
    std::optional<int> note;
    if (std::isdigit(static_cast<unsigned char>(t[0]))) {
        note = integer(t);
    } else {
        const char letter = char(std::toupper(static_cast<unsigned char>(t[0])));
        if (letter < 'A' || letter > 'G') return {};
        int pitch = letterOffsets[std::size_t(letter - 'A')];
        t.remove_prefix(1);
        if (!t.empty() && t[0] == '#') {
            ++pitch;
            t.remove_prefix(1);
        } else if (!t.empty() && (t[0] == 'b' || t[0] == 'B') && t.size() > 1) {
            --pitch;
            t.remove_prefix(1);
        }
        auto octave = integer(t);
        // Bounding the octave first keeps the multiplication below from overflowing.
        if (!octave || *octave < -1 || *octave > 9) return {};
        // The pitch can be -1 or 12 and then crosses the octave: "Cb4" is 60 - 1 = 59, "B#3" is 48
        // + 12 = 60.
        note = (*octave + 1) * 12 + pitch;
    }
    // "G#9" passes the octave check but comes to 128, and "Cb-1" to -1.
    if (!note || *note < 0 || *note > 127) return {};
    return note;
}

} // namespace tessiro
