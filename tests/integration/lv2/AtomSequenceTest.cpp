/*
 * Fills an AtomSequence out of order or to its limit and reads it back with LV2's own iteration
 * macro, so order, capacity and clearing are judged by what a plug-in would see.
 */
#include "backends/lv2/AtomSequence.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>

#include <cstdint>
#include <vector>

using namespace tessiro;

namespace {

// Pairs each event's frame with the first byte of its body, so a body must hold at least one byte.
std::vector<std::pair<std::int64_t, std::uint8_t>> events(const AtomSequence& sequence) {
    std::vector<std::pair<std::int64_t, std::uint8_t>> result;
    LV2_ATOM_SEQUENCE_FOREACH(sequence.sequence(), event) {
        result.emplace_back(event->time.frames,
                            *static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)));
    }
    return result;
}

} // namespace

TEST(AtomSequence, keepsEventsInTimeOrderAndEqualTimesInArrivalOrder) {
    AtomSequence sequence(1024, 1, 2);
    for (auto [frame, tag] : std::vector<std::pair<std::int64_t, std::uint8_t>>{
             {10, 'a'}, {30, 'b'}, {5, 'c'}, {30, 'd'}, {10, 'e'}, {0, 'f'}, {40, 'g'}}) {
        ASSERT_TRUE(sequence.insert(frame, 7, &tag, 1));
    }
    EXPECT_EQ(events(sequence),
              (std::vector<std::pair<std::int64_t, std::uint8_t>>{
                  {0, 'f'}, {5, 'c'}, {10, 'a'}, {10, 'e'}, {30, 'b'}, {30, 'd'}, {40, 'g'}}));
}

TEST(AtomSequence, refusesAnEventThatDoesNotFitAndKeepsTheOthers) {
    // Header (16) + two events of 16 + 8 bytes each.
    AtomSequence sequence(64, 1, 2);
    const std::uint8_t bytes[3] = {'x', 0, 0};
    EXPECT_TRUE(sequence.insert(1, 7, bytes, 3));
    EXPECT_TRUE(sequence.insert(2, 7, bytes, 3));
    // The two events filled it: 16 + 24 + 24 = 64. Even one that would sort first is refused, and
    // pushes nothing out.
    EXPECT_FALSE(sequence.insert(0, 7, bytes, 3));
    EXPECT_EQ(events(sequence).size(), 2u);
    sequence.clear();
    EXPECT_TRUE(events(sequence).empty());
    // Clearing gives the room back, so the event refused before now fits.
    EXPECT_TRUE(sequence.insert(0, 7, bytes, 3));
}
