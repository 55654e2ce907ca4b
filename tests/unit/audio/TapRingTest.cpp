/*
 * Checks a ring of audio blocks, limited in frames and in blocks, in three ways: by hand-worked
 * steps, against a simple model under random use, and with a writer and a reader on separate
 * threads. Each block is numbered, and its number sets its samples and both times, so a reader can
 * rebuild what it should hold. Refused blocks use up a number too, which leaves gaps in the order
 * but lets received and dropped blocks be added up against the pushes.
 */
#include "audio/TapRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <random>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

// A block whose samples tell its number and position, so a reader can check it whole.
struct Pattern {
    std::vector<float> left, right;
    Pattern(std::uint32_t frames, std::uint64_t id) : left(frames), right(frames) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Block 1003 has 3.5 at frame 4096: 3 + 4096 / 8192. The fraction stays below 1 for
            // blocks of up to 8192 frames, and floats hold these sums exactly. Numbers 1000 apart
            // give equal samples; the two times tell them apart.
            left[i] = float(id % 1000) + float(i) / 8192.f;
            right[i] = -left[i];
        }
    }
};

bool matches(const TapRing::Block& b, std::uint32_t frames, std::uint64_t id) {
    // The length is compared first, so the loop below stays inside the block's samples.
    if (b.frames != frames || b.sampleTime != std::int64_t(id) || b.hostTime != id * 7)
        return false;
    Pattern expected(frames, id);
    for (std::uint32_t i = 0; i < frames; ++i)
        if (b.left[i] != expected.left[i] || b.right[i] != expected.right[i]) return false;
    return true;
}

bool push(TapRing& ring, std::uint32_t frames, std::uint64_t id) {
    Pattern p(frames, id);
    // The samples die on return, so what a later pop reads must be the ring's own copy.
    return ring.push(p.left.data(), p.right.data(), frames, std::int64_t(id), id * 7);
}

// The ring as a map of occupied frames: a block takes the frames after the previous block, or
// from the start when the rest is too short, and is taken only when they hold no unread block.
struct RingModel {
    std::uint32_t capacity;
    std::size_t maxBlocks;
    std::vector<bool> used;
    std::uint32_t next = 0;
    struct Entry {
        std::uint64_t id;
        std::uint32_t at, frames;
    };
    std::deque<Entry> queued;

    RingModel(std::uint32_t c, std::size_t b) : capacity(c), maxBlocks(b), used(c) {}

    bool push(std::uint64_t id, std::uint32_t frames) {
        if (frames > capacity || queued.size() == maxBlocks) return false;
        // With capacity 100 and next at 60, 40 frames go to 60 and end exactly at the rim, while
        // 50 go to 0. A refused push leaves next where it was.
        std::uint32_t at = next + frames <= capacity ? next : 0;
        for (std::uint32_t i = at; i < at + frames; ++i)
            if (used[i]) return false;
        for (std::uint32_t i = at; i < at + frames; ++i)
            used[i] = true;
        queued.push_back({id, at, frames});
        next = (at + frames) % capacity;
        return true;
    }
    Entry pop() {
        Entry e = queued.front();
        queued.pop_front();
        for (std::uint32_t i = e.at; i < e.at + e.frames; ++i)
            used[i] = false;
        return e;
    }
};

} // namespace

TEST(TapRing, dropsAndCountsBlocksThatDoNotFitAndTakesThemAgainOnceRoomIsFree) {
    TapRing ring(100, 4);
    EXPECT_FALSE(push(ring, 101, 0)); // larger than the ring
    EXPECT_TRUE(push(ring, 60, 1));
    EXPECT_FALSE(push(ring, 50, 2)); // 40 frames left
    // Fills frames 60 to 99 exactly, so the next block starts at 0.
    EXPECT_TRUE(push(ring, 40, 3));
    EXPECT_EQ(ring.dropped(), 2u);

    EXPECT_TRUE(ring.pop([](const TapRing::Block& b) { EXPECT_TRUE(matches(b, 60, 1)); }));
    // Too long for the rest of the ring: it goes to the start, into the room the first one left.
    EXPECT_TRUE(push(ring, 50, 4));
    EXPECT_FALSE(push(ring, 11, 5)); // would reach into block 3
    EXPECT_EQ(ring.dropped(), 3u);
    EXPECT_TRUE(ring.pop([](const TapRing::Block& b) { EXPECT_TRUE(matches(b, 40, 3)); }));
    EXPECT_TRUE(ring.pop([](const TapRing::Block& b) { EXPECT_TRUE(matches(b, 50, 4)); }));
    EXPECT_FALSE(ring.pop([](const TapRing::Block&) { ADD_FAILURE(); }));
}

TEST(TapRing, behavesLikeItsModelUnderRandomPushesAndPops) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const std::uint32_t capacity = 64 + random() % 200;
        const std::size_t blocks = 1 + random() % 12;
        TapRing ring(capacity, blocks);
        RingModel model(capacity, blocks);
        std::uint64_t nextId = 0, drops = 0;
        for (int step = 0; step < 3000; ++step) {
            if (random() % 100 < 55) {
                // Up to half the capacity and 8 more: for 64 that is 1 to 40 frames, so two large
                // blocks may not fit together.
                std::uint32_t frames = 1 + random() % (capacity / 2 + 8);
                bool expected = model.push(nextId, frames);
                ASSERT_EQ(push(ring, frames, nextId), expected) << "step " << step;
                drops += !expected;
                ++nextId;
            } else {
                bool expected = !model.queued.empty();
                RingModel::Entry e{};
                if (expected) e = model.pop();
                bool popped = ring.pop([&](const TapRing::Block& b) {
                    EXPECT_TRUE(matches(b, e.frames, e.id)) << "step " << step;
                });
                ASSERT_EQ(popped, expected) << "step " << step;
            }
        }
        EXPECT_EQ(ring.dropped(), drops);
    }
}

TEST(TapRing, handsEveryAcceptedBlockIntactAndInOrderAcrossThreads) {
    TapRing ring(4096, 64);
    constexpr std::uint64_t total = 100000;
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<bool> done{false};

    std::thread writer([&] {
        std::mt19937 random(7);
        for (std::uint64_t id = 0; id < total; ++id) {
            std::uint32_t frames = 1 + random() % 700;
            if (push(ring, frames, id)) accepted.fetch_add(1);
        }
        done.store(true);
    });

    std::uint64_t received = 0, lastId = 0;
    bool first = true, intact = true;
    auto check = [&](const TapRing::Block& b) {
        std::uint64_t id = std::uint64_t(b.sampleTime);
        // Number 0 is a valid first block, so first replaces the comparison with lastId there. The
        // reader does not know the pushed length and takes it from the block.
        intact = intact && matches(b, b.frames, id) && (first || id > lastId);
        first = false;
        lastId = id;
        ++received;
    };
    while (!done.load())
        if (!ring.pop(check)) std::this_thread::yield();
    // Blocks pushed between the last empty pop and done are still in the ring. The writer has
    // finished pushing, so the first empty pop here means nothing is left.
    while (ring.pop(check)) {
    }
    writer.join();

    EXPECT_TRUE(intact);
    EXPECT_EQ(received, accepted.load());
    EXPECT_EQ(received + ring.dropped(), total);
    // How many get through depends on how the threads are scheduled; some always do.
    EXPECT_GT(received, 0u);
}
