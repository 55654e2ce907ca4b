/*
 * Compares the bytes midiFile produces with files put together by hand. expectedFile supplies the
 * header, the track length and the tempo and name events, so a case spells out just its own
 * events, with their delta times, and the end-of-track marker. There are 480 ticks to a quarter
 * note, which makes 960 ticks a second at 120 BPM.
 */
#include "recording/MidiFile.h"

#include <gtest/gtest.h>

#include <string>

namespace tessiro {
namespace {

RecordedMidiEvent event(double time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    RecordedMidiEvent e;
    e.time = time;
    e.bytes[0] = status;
    e.bytes[1] = d1;
    e.bytes[2] = d2;
    // Program change (0xC0) and channel pressure (0xD0) carry a single data byte. The mask drops
    // the bit that tells them apart, so 0xC5 and 0xD5 both give 2, while 0x90 gives 3.
    e.length = (status & 0xE0) == 0xC0 ? 2 : 3;
    return e;
}

// Header (22 bytes), tempo, name: what comes after them is each case's own.
Bytes expectedFile(const Bytes& tempo, const std::string& name, const Bytes& rest) {
    Bytes track = {0x00, 0xFF, 0x51, 0x03};
    track.insert(track.end(), tempo.begin(), tempo.end());
    track.insert(track.end(), {0x00, 0xFF, 0x03});
    if (name.size() < 128) {
        track.push_back(std::uint8_t(name.size()));
    } else {
        // From 128 bytes on, the length takes two bytes, the high seven bits first with the top
        // bit set: 180 becomes 0x81 0x34.
        track.push_back(std::uint8_t(0x80 | name.size() >> 7));
        track.push_back(std::uint8_t(name.size() & 0x7F));
    }
    track.insert(track.end(), name.begin(), name.end());
    track.insert(track.end(), rest.begin(), rest.end());
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    // The length covers what follows its own four bytes, end-of-track event included, so it is
    // taken only after rest has been appended.
    auto n = std::uint32_t(track.size());
    file.insert(file.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                             std::uint8_t(n)});
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// 500,000 microseconds per quarter note, which is 60,000,000 / 120.
const Bytes tempo120 = {0x07, 0xA1, 0x20};

struct ByteCase {
    const char* what;
    std::vector<RecordedMidiEvent> events;
    double length;
    int tempo;
    Bytes expectedTempo;
    Bytes expectedRest;
};

TEST(MidiFile, WritesTheBytesOfEachCase) {
    // Deltas are variable-length quantities: 0x83 0x60 is 3 × 128 + 96 = 480 ticks, half a second
    // at 120 BPM.
    const std::vector<ByteCase> cases = {
        {"a note at 0.5 s released at 1.0 s: deltas 480 and 480",
         {event(0.5, 0x90, 60, 100), event(1.0, 0x80, 60, 0)},
         1.0,
         120,
         tempo120,
         {0x83, 0x60, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}},
        {"a note held past the end is closed at the end tick with velocity 0",
         {event(0.5, 0x91, 64, 90)},
         2.0,
         120,
         tempo120,
         // 1920 - 480 = 1440 = VLQ 8B 20
         {0x83, 0x60, 0x91, 64, 90, 0x8B, 0x20, 0x81, 64, 0, 0x00, 0xFF, 0x2F, 0x00}},
        {"held notes close in (channel, note) order, the first taking the remaining delta",
         {event(0, 0x92, 70, 1), event(0, 0x90, 72, 1), event(0, 0x90, 60, 1)},
         0.5,
         120,
         tempo120,
         {0x00, 0x92, 70,   1,    0x00, 0x90, 72,   1,    0x00, 0x90, 60,   1,    0x83, 0x60, 0x80,
          60,   0,    0x00, 0x80, 72,   0,    0x00, 0x82, 70,   0,    0x00, 0xFF, 0x2F, 0x00}},
        {"a note-on with velocity 0 ends the note; equal times keep their order",
         {event(0.25, 0x90, 60, 100), event(0.25, 0x90, 60, 0), event(0.25, 0xC0, 5, 0)},
         0.25,
         120,
         tempo120,
         {0x81, 0x70, 0x90, 60, 100, 0x00, 0x90, 60, 0, 0x00, 0xC0, 5, 0x00, 0xFF, 0x2F, 0x00}},
        {"events arriving out of order are sorted by time",
         {event(1.0, 0x80, 60, 0), event(0.5, 0x90, 60, 100)},
         1.0,
         120,
         tempo120,
         {0x83, 0x60, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}},
        {"10 s with no sounding notes end with VLQ(9600 - last tick)",
         {event(1.0, 0xB0, 7, 100)},
         10.0,
         120,
         tempo120,
         // 960 = 87 40; 9600 - 960 = 8640 = C3 40
         {0x87, 0x40, 0xB0, 7, 100, 0xC3, 0x40, 0xFF, 0x2F, 0x00}},
        {"tempo 0 counts as 1 BPM, held to the most a tempo event stores, and ticks follow it",
         {event(1.0, 0x90, 60, 100), event(2.0, 0x80, 60, 0)},
         2.0,
         0,
         {0xFF, 0xFF, 0xFF},
         // 480,000,000 / 16,777,215 = 28.6 ticks per second: ticks 29 and 57
         {29, 0x90, 60, 100, 28, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}},
        {"300 BPM",
         {event(1.0, 0x90, 60, 100)},
         1.0,
         300,
         {0x03, 0x0D, 0x40},
         // 2400 ticks per second: 2400 = 92 60
         {0x92, 0x60, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The en dash takes three bytes in UTF-8, so the name's length byte is 11 although it has
        // 9 characters.
        Bytes expected = expectedFile(c.expectedTempo, "1 – Piano", c.expectedRest);
        EXPECT_EQ(midiFile(c.events, c.length, "1 – Piano", c.tempo), expected);
    }
}

TEST(MidiFile, KeepsTheFirst120CharactersOfTheNameAsUtf8) {
    std::string name;
    // Alternating one-byte and two-byte letters makes 120 characters 180 bytes long, so a limit
    // that counted bytes would fail here.
    for (int i = 0; i < 150; ++i)
        name += i % 2 ? "ż" : "a";
    std::string kept;
    for (int i = 0; i < 120; ++i)
        kept += i % 2 ? "ż" : "a";
    Bytes bytes = midiFile({event(0, 0x90, 60, 100)}, 0, name, 120);
    EXPECT_EQ(bytes,
              expectedFile(tempo120, kept,
                           {0x00, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}));
}

} // namespace
} // namespace tessiro
