#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessiro {

// One line of the MIDI trace as the render thread leaves it: the facts, not the text. The
// source name is copied in (truncated), since the source maps may be replaced before the main
// thread writes the line.
struct MidiTraceLine {
    static constexpr std::size_t nameCapacity = 96;

    std::array<char, nameCapacity> name{};
    std::uint8_t nameLength = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    bool duplicate = false;

    // Render thread: never blocks or allocates. Cuts at a character boundary.
    void setName(std::string_view text) noexcept;
    std::string_view nameView() const { return {name.data(), nameLength}; }
};

// Main thread: the developer-facing text of the line (its wording is Polish only).
std::string midiTraceText(const MidiTraceLine& line);

} // namespace tessiro
