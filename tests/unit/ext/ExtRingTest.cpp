/*
 * Checks the ring that passes stereo frames from a writer to a reader with a reserve between them.
 * Reads are silent until the reserve reaches a target, then play until one finds too few frames,
 * after which the reserve must build up again. Target and ceiling come from the sizes of the last
 * write and of the read, so several tests write zero frames to leave the read size in charge.
 * Frames carry their own numbers, which shows lost, repeated or swapped ones. Fixed cases come
 * first, then a model under random use, then two threads.
 */
#include "ext/ExtRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <random>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

// Frames numbered from `from`: left = n, right = -n, so a reader can tell each frame apart.
struct Frames {
    std::vector<float> left, right;
    Frames(std::uint32_t count, std::uint64_t from) : left(count), right(count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // Numbering starts at 1 in the calls that write, so a left sample of 0 means silence.
            left[i] = float(from + i);
            right[i] = -left[i];
        }
    }
};

struct Output {
    std::vector<float> left, right;
    // 99 on both sides is neither silence nor a frame, whose right side is negative, so samples
    // the read leaves untouched are noticed.
    explicit Output(std::uint32_t count) : left(count, 99.f), right(count, 99.f) {}
};

void write(ExtRing& ring, std::uint32_t count, std::uint64_t from = 1) {
    Frames f(count, from);
    ring.write(f.left.data(), f.right.data(), count);
}

Output read(ExtRing& ring, std::uint32_t count) {
    Output out(count);
    ring.read(out.left.data(), out.right.data(), count);
    return out;
}

bool silent(const Output& out, std::size_t from = 0) {
    for (std::size_t i = from; i < out.left.size(); ++i)
        if (out.left[i] != 0.f || out.right[i] != 0.f) return false;
    return true;
}

// Frames [from, from + count) in order on both sides.
bool plays(const Output& out, std::uint64_t from, std::size_t count) {
    if (out.left.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (out.left[i] != float(from + i) || out.right[i] != -float(from + i)) return false;
    return true;
}

} // namespace

TEST(ExtRing, thresholdsFollowTheLargerOfInputAndOutputBuffer) {
    struct Case {
        std::uint32_t lastWrite, n, chunk, target, limit;
    };
    // The rows fit chunk = max(last write, read, 32), target = chunk + min(chunk, 256) and limit =
    // target + 2 * chunk. For 512 and 256: chunk 512, target 768, limit 768 + 1024 = 1792.
    for (const Case& c : {Case{0, 512, 512, 768, 1792}, Case{512, 256, 512, 768, 1792},
                          Case{128, 128, 128, 256, 512}, Case{64, 64, 64, 128, 256},
                          Case{16, 16, 32, 64, 128}, Case{1024, 512, 1024, 1280, 3328}}) {
        auto t = ExtRing::thresholds(c.lastWrite, c.n);
        EXPECT_EQ(t.chunk, c.chunk) << c.lastWrite << "/" << c.n;
        EXPECT_EQ(t.target, c.target) << c.lastWrite << "/" << c.n;
        EXPECT_EQ(t.limit, c.limit) << c.lastWrite << "/" << c.n;
    }
}

TEST(ExtRing, aReadBeforeAnyWriteIsSilentAndLeavesTheRingUnprimed) {
    ExtRing ring;
    EXPECT_TRUE(silent(read(ring, 512)));
    EXPECT_FALSE(ring.state().primed);
}

TEST(ExtRing, playsOnlyOnceTheReserveHasBuiltUp) {
    ExtRing ring; // 256-frame buffers on both sides: target 512
    write(ring, 256, 1);
    EXPECT_TRUE(silent(read(ring, 256)));
    write(ring, 256, 257);
    // 512 frames meet the target exactly; 256 are played and 256 stay.
    Output out = read(ring, 256);
    EXPECT_TRUE(plays(out, 1, 256));
    EXPECT_TRUE(ring.state().primed);
    EXPECT_EQ(ring.state().available, 256u);
}

TEST(ExtRing, aReserveAboveTheCeilingIsCutToTheTargetBeforePlaying) {
    ExtRing ring;
    for (int i = 0; i < 4; ++i)
        write(ring, 500, 1 + 500u * i);
    write(ring, 0); // the working size is the read's 512: target 768, limit 1792
    EXPECT_EQ(ring.state().available, 2000u);
    Output out = read(ring, 512);
    // The oldest 1232 of the 2000 frames are dropped, so frame 1233 comes first, and 768 - 512
    // leaves 256.
    EXPECT_TRUE(plays(out, 1 + 2000 - 768, 512));
    EXPECT_EQ(ring.state().available, 256u);
}

TEST(ExtRing, anUnderrunPlaysWhatIsLeftThenSilenceUntilReprimed) {
    ExtRing ring;
    write(ring, 300, 1);
    write(ring, 0);
    // Primed with 1024 available, then read down to 300.
    write(ring, 724, 301);
    // Now the read size alone sets the target: 512 needs 768, and 1024 are there.
    write(ring, 0);
    read(ring, 512);
    // Once primed, falling below the target no longer matters: of the 512 frames left, 212 are
    // read and 300 remain.
    read(ring, 212);
    ASSERT_TRUE(ring.state().primed);
    ASSERT_EQ(ring.state().available, 300u);

    Output out = read(ring, 512);
    // 1024 - 300 = 724 frames have been played, so 725 is next. The missing 212 frames are silent
    // and end the primed state.
    EXPECT_TRUE(plays(out, 725, 300));
    EXPECT_TRUE(silent(out, 300));
    EXPECT_FALSE(ring.state().primed);

    write(ring, 512, 2000);
    write(ring, 0);
    EXPECT_TRUE(silent(read(ring, 512))); // 512 < target 768
    write(ring, 256, 2512);
    write(ring, 0);
    // 512 + 256 frames reach the target of 768, and the silent read took none of them, so playing
    // starts at 2000.
    EXPECT_TRUE(plays(read(ring, 512), 2000, 512));
}

TEST(ExtRing, overflowDropsTheOldestFrames) {
    ExtRing ring;
    write(ring, 20000, 1);
    auto s = ring.state();
    EXPECT_EQ(s.available, ExtRing::capacity);
    // Equal positions mean a full ring here, though an empty one has them equal too; available
    // tells the two apart.
    EXPECT_EQ(s.readPos, s.writePos);
    EXPECT_EQ(s.writePos, 20000u % ExtRing::capacity);
    // A working size of 20000 asks a reserve beyond the capacity: silence. With ordinary
    // buffers again the reader skips to the reserve of the newest frames (20000 is the last).
    EXPECT_TRUE(silent(read(ring, 512)));
    write(ring, 0);
    // The cut to 768 starts at 19233, and the read ends at 19744.
    EXPECT_TRUE(plays(read(ring, 512), 20000 - 768 + 1, 512));
}

TEST(ExtRing, positionsWrapInTheMiddleOfAWriteAndARead) {
    ExtRing ring;
    std::uint64_t next = 1, expected = 1;
    // Steady 1000-frame writes and reads walk round the ring more than once.
    for (int i = 0; i < 40; ++i) {
        write(ring, 1000, next);
        next += 1000;
        Output out = read(ring, 1000);
        // The first read finds 1000 frames and needs 1000 + 256, so it is silent. From the second
        // on, 2000 are there and 1000 stay behind.
        if (!ring.state().primed && silent(out)) continue;
        ASSERT_TRUE(plays(out, expected, 1000)) << "cycle " << i;
        expected += 1000;
    }
    EXPECT_GT(expected, std::uint64_t(2 * ExtRing::capacity));
}

TEST(ExtRing, aWriteOfNoFramesOnlySetsTheLastWrite) {
    ExtRing ring;
    write(ring, 700);
    auto before = ring.state();
    write(ring, 0);
    auto after = ring.state();
    EXPECT_EQ(after.lastWrite, 0u);
    EXPECT_EQ(after.available, before.available);
    EXPECT_EQ(after.writePos, before.writePos);
    EXPECT_EQ(after.readPos, before.readPos);
}

// The ring as the rules say it, on a queue of frame numbers: random writes and reads of every
// size (past the capacity, zero, around the thresholds) give the same frames and state.
TEST(ExtRing, randomWritesAndReadsMatchAModelOfTheRules) {
    struct Model {
        std::deque<std::uint64_t> frames;
        std::uint32_t lastWrite = 0;
        bool primed = false;
        std::uint64_t written = 0;
        void write(std::uint32_t n, std::uint64_t from) {
            // Set even for zero frames, as the next read's thresholds depend on it.
            lastWrite = n;
            for (std::uint32_t i = 0; i < n; ++i)
                frames.push_back(from + i);
            written += n;
            while (frames.size() > ExtRing::capacity)
                frames.pop_front();
        }
        std::vector<std::uint64_t> read(std::uint32_t n) { // 0 for silence
            auto t = ExtRing::thresholds(lastWrite, n);
            std::vector<std::uint64_t> out(n, 0);
            if (!primed) {
                // Returns before any frame is taken, so the reserve keeps growing across silent
                // reads.
                if (frames.size() < t.target) return out;
                primed = true;
            }
            // Comes after the priming check, so a read that has just primed is cut as well.
            if (frames.size() > t.limit) {
                while (frames.size() > t.target)
                    frames.pop_front();
            }
            std::size_t m = std::min<std::size_t>(frames.size(), n);
            for (std::size_t i = 0; i < m; ++i) {
                out[i] = frames.front();
                frames.pop_front();
            }
            // A read that takes the last frame but gets all it asked for stays primed.
            if (m < n) primed = false;
            return out;
        }
    };

    std::mt19937 random(20);
    const std::uint32_t sizes[] = {0, 1, 16, 31, 32, 64, 128, 256, 300, 512, 1000, 4096, 17000};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(sizes) - 1);
    ExtRing ring;
    Model model;
    // Sizes average about 1800 frames, so some 2000 writes reach about 3.6 million, where floats
    // still hold each whole number exactly.
    std::uint64_t next = 1;
    for (int step = 0; step < 4000; ++step) {
        std::uint32_t n = sizes[pick(random)];
        if (random() % 2) {
            write(ring, n, next);
            model.write(n, next);
            next += n;
        } else {
            Output out = read(ring, n);
            auto expected = model.read(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(out.left[i], float(expected[i])) << "step " << step << " frame " << i;
                ASSERT_EQ(out.right[i], -float(expected[i])) << "step " << step;
            }
        }
        auto s = ring.state();
        ASSERT_EQ(s.available, model.frames.size()) << "step " << step;
        ASSERT_EQ(s.primed, model.primed) << "step " << step;
        // The write position moves on for each frame written, including those an overflow drops.
        ASSERT_EQ(s.writePos, model.written % ExtRing::capacity) << "step " << step;
        ASSERT_EQ((s.readPos + s.available) % ExtRing::capacity, s.writePos) << "step " << step;
    }
}

// A writer and a reader on their own threads, at unrelated buffer sizes: whatever the timing,
// the reader gets frames in order, each side matching the other, with silence between runs and
// no frame twice.
TEST(ExtRing, aWriterAndAReaderOnTwoThreadsNeverTearOrRepeatFrames) {
    ExtRing ring;
    constexpr std::uint64_t total = 400000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::mt19937 random(7);
        std::uint64_t next = 1;
        // Reused for each write, so the ring must have copied the samples by the time write
        // returns.
        Frames block(1024, 0);
        while (next < total) {
            std::uint32_t n = 1 + random() % 1024;
            for (std::uint32_t i = 0; i < n; ++i) {
                block.left[i] = float(next + i);
                block.right[i] = -block.left[i];
            }
            ring.write(block.left.data(), block.right.data(), n);
            next += n;
            if (random() % 8 == 0) std::this_thread::yield();
        }
        done.store(true);
    });

    std::mt19937 random(11);
    float last = 0;
    std::uint64_t played = 0;
    Output out(1024);
    while (!done.load()) {
        std::uint32_t n = 1 + random() % 1024;
        ring.read(out.left.data(), out.right.data(), n);
        // Checks the n frames just read; the rest of the buffer is left from earlier reads.
        for (std::uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(out.right[i], -out.left[i]);
            if (out.left[i] == 0.f) continue;
            ASSERT_GT(out.left[i], last); // skips and drops only ever move forward
            last = out.left[i];
            ++played;
        }
    }
    writer.join();
    EXPECT_GT(played, 0u);
}
