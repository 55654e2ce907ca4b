/*
 * Builds a complete Standard MIDI File in memory. The track body is put together first, because
 * its chunk header has to state the body's length. Event times are turned into absolute ticks and
 * written as differences, while a set of sounding notes records what must still be released at the
 * end.
 */
#include "recording/MidiFile.h"

#include "util/Utf8.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tessiro {

namespace {

constexpr int ticksPerQuarter = 480;
constexpr std::size_t maxNameCharacters = 120;

void putBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// Writes seven bits per byte, highest group first, with the top bit set on all but the last byte:
// 480 is 3 * 128 + 96 and becomes 0x83 0x60. Negative values are written as 0.
void putVlq(Bytes& out, std::int64_t value) {
    auto v = static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
    // Ten groups of seven bits are enough for any 64-bit value.
    std::uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = std::uint8_t(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        out.push_back(std::uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

Bytes midiFile(const std::vector<RecordedMidiEvent>& events, double lengthSeconds,
               std::string_view name, int tempo) {
    // Below about 3.6 BPM the value no longer fits the event's three bytes: keep the slowest
    // tempo it can hold, and time the events by that same tempo.
    const auto microsPerQuarter = static_cast<std::uint32_t>(
        std::min<long long>(std::llround(60'000'000.0 / std::max(tempo, 1)), 0xFFFFFF));
    // At tempo 120 a quarter lasts 500000 microseconds, which makes 960 ticks per second.
    const double ticksPerSecond = 1e6 * ticksPerQuarter / microsPerQuarter;

    Bytes track;
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    putBigEndian(track, microsPerQuarter, 3);

    std::string_view trackName = utf8Prefix(name, maxNameCharacters);
    track.insert(track.end(), {0x00, 0xFF, 0x03});
    putVlq(track, std::int64_t(trackName.size()));
    track.insert(track.end(), trackName.begin(), trackName.end());

    std::vector<RecordedMidiEvent> sorted = events;
    // The sort must be stable: messages with equal times keep their recorded order, so a note's
    // release and its next strike do not change places.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });

    std::int64_t position = 0;
    std::set<int> sounding; // channel * 256 + note
    for (const auto& e : sorted) {
        // Rounding the absolute time, not the gap between events, keeps rounding errors from
        // adding up.
        std::int64_t tick = std::llround(e.time * ticksPerSecond);
        putVlq(track, tick - position);
        position = std::max(position, tick);
        track.insert(track.end(), e.bytes, e.bytes + e.length);
        if (e.length != 3) continue;
        const int type = e.bytes[0] & 0xF0;
        const int key = (e.bytes[0] & 0x0F) * 256 + e.bytes[1];
        // A note-on with velocity 0 counts as a note-off in MIDI.
        if (type == 0x80 || (type == 0x90 && e.bytes[2] == 0)) {
            sounding.erase(key);
        } else if (type == 0x90) {
            sounding.insert(key);
        }
    }

    std::int64_t endTick =
        std::max<std::int64_t>(std::llround(lengthSeconds * ticksPerSecond), position);
    std::int64_t remaining = endTick - position;
    for (int key : sounding) {
        putVlq(track, remaining);
        // Only the first release carries the time left; the others and the end-of-track event
        // follow at distance 0. With nothing sounding, the end-of-track event carries it.
        remaining = 0;
        // Undoes the key's packing: 0x23C becomes 0x82 0x3C, channel nibble 2 and note 0x3C.
        track.insert(track.end(),
                     {std::uint8_t(0x80 | (key >> 8)), std::uint8_t(key & 0xFF), std::uint8_t(0)});
    }
    putVlq(track, remaining);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    Bytes file = {'M', 'T', 'h', 'd'};
    putBigEndian(file, 6, 4);
    putBigEndian(file, 0, 2);
    putBigEndian(file, 1, 2);
    putBigEndian(file, ticksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBigEndian(file, std::uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

} // namespace tessiro
