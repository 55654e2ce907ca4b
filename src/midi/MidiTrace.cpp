/*
 * Copies a source name into a trace line's fixed buffer, and separately formats such a line as
 * Polish text, building a std::string that may allocate.
 */
#include "midi/MidiTrace.h"

#include <algorithm>

namespace tessiro {

// Render thread: never blocks or allocates.
void MidiTraceLine::setName(std::string_view text) noexcept {
    std::size_t length = std::min(text.size(), nameCapacity);
    // Never end inside a UTF-8 sequence: back off over continuation bytes.
    if (length < text.size()) {
        // Looks at the first byte left out: with capacity 4, "abcé" (5 bytes) backs off from 4 to
        // 3 and keeps "abc".
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::copy_n(text.data(), length, name.data());
    // No terminator is written, so this length alone marks the name's end.
    nameLength = static_cast<std::uint8_t>(length);
}

std::string midiTraceText(const MidiTraceLine& line) {
    const bool note = line.status >= 0x80 && line.status <= 0x9F;
    // A note-on with velocity 0 counts as a release: 0x90 with data2 0 prints "nuta OFF".
    const bool noteOn = (line.status & 0xF0) == 0x90 && line.data2 > 0;
    const char* kind = !note ? "komunikat" : noteOn ? "nuta ON " : "nuta OFF";

    std::string text = "MIDI [";
    text += line.nameView();
    text += "] kanał ";
    text += std::to_string((line.status & 0x0F) + 1);
    text += ' ';
    text += kind;
    text += ' ';
    text += std::to_string(line.data1);
    text += " vel ";
    text += std::to_string(line.data2);
    if (line.duplicate) {
        text += "  ← duplikat z innego źródła (pomijany dla instrumentów ze „Wszystkimi "
                "wejściami”)";
    }
    return text;
}

} // namespace tessiro
