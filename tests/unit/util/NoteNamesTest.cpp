/*
 * Note names and MIDI numbers are converted both ways, and key zones are turned into short labels
 * built from the same names.
 */
#include "util/NoteNames.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(NoteNames, namesAndReadsNotesWithMiddleCAsC4) {
    struct Case {
        const char* text;
        std::optional<int> note;
    };
    // C4 is (4 + 1) * 12 = 60. In bb3 the first b is the note and the second the flat, giving 58.
    // G#9 would be 128 and Cb-1 would be -1, both outside 0 to 127.
    const Case cases[] = {
        {"C4", 60},  {"c4", 60},  {" C#4 ", 61}, {"Db4", 61}, {"B3", 59},   {"bb3", 58}, {"C-1", 0},
        {"G9", 127}, {"G#9", {}}, {"Cb-1", {}},  {"60", 60},  {"127", 127}, {"128", {}}, {"-1", {}},
        {"H4", {}},  {"C", {}},   {"C10", {}},   {"", {}},    {"C4x", {}},  {"Eb", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNoteName(c.text), c.note) << c.text;
    for (int note = 0; note <= 127; ++note)
        EXPECT_EQ(parseNoteName(noteName(note)), note) << noteName(note);
    EXPECT_EQ(noteName(36), "C2");
    EXPECT_EQ(noteName(59), "B3");
}

TEST(NoteNames, aZoneShowsOnlyWhatDiffersFromTheDefault) {
    EXPECT_EQ(keyZoneText({}), "");
    // The fields are lowest note, highest note and shift; a positive shift carries its plus sign.
    EXPECT_EQ(keyZoneText({36, 59, 12}), "C2\u2013B3 +12");
    EXPECT_EQ(keyZoneText({60, 127, 0}), "C4\u2013G9");
    EXPECT_EQ(keyZoneText({0, 127, -7}), "-7");
}
