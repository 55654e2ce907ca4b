/*
 * Writes small WAV files through StreamWriter and reads them back, as raw bytes or as decoded
 * frames. Each write names the file position where its block belongs: the writer fills a gap
 * before it with silence, drops what overlaps frames already written and stops at an optional
 * limit. Blocks from Numbered carry their frame numbers as sample values, so a misplaced frame
 * reveals its origin. A file is complete after close, though updateHeader makes it readable
 * earlier.
 */
#include "recording/StreamWriter.h"
#include "support/TempFolder.h"
#include "support/WavReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>
#include <sys/resource.h>

namespace tessiro {
namespace {

using test::readWav;

std::vector<unsigned char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Frames numbered from `first`: left = n, right = -n, so a frame tells where it came from.
struct Numbered {
    Numbered(std::uint32_t frames, float first) : left(frames), right(frames) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            // A float holds whole numbers exactly up to 2^24, so the tests can compare these
            // values without a tolerance.
            left[i] = first + float(i);
            right[i] = -(first + float(i));
        }
    }
    const float* channels[2] = {nullptr, nullptr};
    // Sets the pointers on each call, so that a copied block hands out its own samples and not
    // those of the original. They are valid only while the block lives.
    const float* const* get() {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
    std::vector<float> left, right;
};

class StreamWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<StreamWriter> open(int channels = 2) {
        std::string error;
        auto w = StreamWriter::create(path, 48000, channels, error);
        EXPECT_TRUE(w) << error;
        return w;
    }
    test::TempFolder dir;
    std::filesystem::path path = dir / "Mix.wav";
};

TEST_F(StreamWriterTest, WritesAPlainFloatWavWithoutPeakChunkByteForByte) {
    auto w = open();
    float l[2] = {0.5f, -1.f}, r[2] = {1.f, 0.25f};
    const float* ch[2] = {l, r};
    std::string error;
    ASSERT_TRUE(w->write(ch, 2, 2, 0, {}, error));
    ASSERT_TRUE(w->close(error));

    // RIFF (not RF64: the file is small) with room kept for the 64-bit sizes, extensible
    // format with the IEEE float subtype, a fact chunk, and the PEAK chunk blanked to JUNK.
    const std::vector<unsigned char> expected = {
        'R', 'I', 'F', 'F', 0x98, 0, 0, 0, 'W', 'A', 'V', 'E', 'J', 'U', 'N', 'K', 24, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'f', 'm', 't', ' ', 40,
        0, 0, 0, 0xFE, 0xFF, 2, 0, // extensible, 2 channels
        0x80, 0xBB, 0, 0,          // 48000 Hz
        0x00, 0xDC, 0x05, 0,       // 384000 bytes per second
        8, 0, 32, 0,               // block align 8, 32 bits
        22, 0, 32, 0, 3, 0, 0, 0,  // extension: 22 bytes, 32 valid bits, front left
                                   // + right
        3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B,
        0x71, // IEEE float GUID
        'f', 'a', 'c', 't', 4, 0, 0, 0, 2, 0, 0, 0, 'J', 'U', 'N', 'K', 24, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 16, 0, 0, 0, 0,
        0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF, 0, 0, 0x80, 0x3E};
    // The sizes can be checked by hand: 12 + 32 + 48 + 12 + 32 + 24 = 160 bytes in all, and the
    // RIFF size leaves out the first 8, giving 152 or 0x98.
    EXPECT_EQ(fileBytes(path), expected);
}

TEST_F(StreamWriterTest, PlacesEachBlockAtItsPosition) {
    struct Write {
        std::int64_t position;
        std::uint32_t frames;
        // The file frame at which writing must end, not a count for this block: with 700, a block
        // at 512 has 700 − 512 = 188 frames left to write.
        std::optional<std::int64_t> limit;
    };
    struct Case {
        const char* what;
        std::vector<Write> writes;
        std::int64_t frames;
        // (file frame, value expected on the left channel; 0 = silence)
        std::vector<std::pair<std::int64_t, float>> probes;
    };
    // Every block's frames are numbered from 1000 × (its index + 1).
    const std::vector<Case> cases = {
        {"blocks at 0 and 512 of 512 frames: 1024 frames",
         {{0, 512, {}}, {512, 512, {}}},
         1024,
         {{0, 1000}, {511, 1511}, {512, 2000}, {1023, 2511}}},
        {"a first block at 300: 300 frames of silence, then the block",
         {{300, 512, {}}},
         812,
         {{0, 0}, {299, 0}, {300, 1000}, {811, 1511}}},
        {"a block at 256 after 512 frames: only its last 256 frames",
         {{0, 512, {}}, {256, 512, {}}},
         768,
         {{511, 1511}, {512, 2256}, {767, 2511}}},
        {"limit 700: a block at 512 writes 188 frames, a later one nothing",
         {{0, 512, {}}, {512, 512, 700}, {1024, 512, 700}},
         700,
         {{512, 2000}, {699, 2187}}},
        {"a block starting before position 0 is cut at 0",
         {{-100, 512, {}}},
         412,
         {{0, 1100}, {411, 1511}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same path, so create has to start the file afresh; frames left from
        // the case before would upset the count.
        auto w = open();
        std::string error;
        float first = 1000;
        for (const auto& write : c.writes) {
            Numbered block(write.frames, first);
            // A block that lies wholly past the limit adds nothing, yet the write still counts as
            // a success.
            ASSERT_TRUE(w->write(block.get(), 2, write.frames, write.position, write.limit, error));
            first += 1000;
        }
        EXPECT_EQ(w->written(), c.frames);
        ASSERT_TRUE(w->close(error));
        auto wav = readWav(path);
        ASSERT_TRUE(wav);
        ASSERT_EQ(wav->frames(), c.frames);
        // In the overlap case, file frame 512 is frame 256 of the second block, hence 2000 + 256 =
        // 2256. In the case that starts at -100, file frame 0 is the block's frame 100, hence
        // 1100.
        for (auto [frame, value] : c.probes) {
            EXPECT_EQ(wav->at(frame, 0), value) << "frame " << frame;
            // For silence the expected value is -0, which compares equal to 0.
            EXPECT_EQ(wav->at(frame, 1), -value) << "frame " << frame;
        }
    }
}

TEST_F(StreamWriterTest, WritesAMonoBlockToBothChannels) {
    auto w = open();
    Numbered block(64, 1);
    std::string error;
    // Announces one channel although the block has two. The right one holds negated values, so
    // using it by mistake would show as a wrong sign.
    ASSERT_TRUE(w->write(block.get(), 1, 64, 0, {}, error));
    ASSERT_TRUE(w->close(error));
    auto wav = readWav(path);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->channels, 2);
    for (std::int64_t f = 0; f < 64; ++f) {
        EXPECT_EQ(wav->at(f, 0), float(f + 1));
        EXPECT_EQ(wav->at(f, 1), float(f + 1));
    }
}

TEST_F(StreamWriterTest, WritesAGapInChunksOf4096) {
    // 10000 = 4096 + 4096 + 1808. A gap of zero or less gives no chunks at all.
    EXPECT_EQ(StreamWriter::silenceChunks(10000), (std::vector<std::int64_t>{4096, 4096, 1808}));
    EXPECT_EQ(StreamWriter::silenceChunks(4096), (std::vector<std::int64_t>{4096}));
    EXPECT_TRUE(StreamWriter::silenceChunks(0).empty());
    EXPECT_TRUE(StreamWriter::silenceChunks(-5).empty());

    auto w = open();
    std::string error;
    ASSERT_TRUE(w->writeSilence(10000, error));
    EXPECT_EQ(w->written(), 10000);
}

TEST_F(StreamWriterTest, AnUpdatedHeaderMakesTheFramesSoFarReadableBeforeClosing) {
    // What a crash leaves behind: the file as it is on disk while still open.
    auto w = open();
    Numbered block(4800, 1);
    std::string error;
    ASSERT_TRUE(w->write(block.get(), 2, 4800, 0, {}, error));
    ASSERT_TRUE(w->updateHeader(error));
    // The writer is still open here, so a full count shows that both the samples and the updated
    // header have reached the file.
    auto wav = readWav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->frames(), 4800);
    EXPECT_EQ(wav->at(4799, 0), 4800.f);
}

TEST_F(StreamWriterTest, EqualSoundGivesEqualFiles) {
    std::string error;
    for (auto name : {"a.wav", "b.wav"}) {
        auto w = StreamWriter::create(dir / name, 44100, 2, error);
        ASSERT_TRUE(w);
        Numbered block(1000, 1);
        ASSERT_TRUE(w->write(block.get(), 2, 1000, 0, {}, error));
        ASSERT_TRUE(w->close(error));
    }
    // A PEAK chunk would hold the time of writing, and files made in different seconds would then
    // differ.
    EXPECT_EQ(fileBytes(dir / "a.wav"), fileBytes(dir / "b.wav"));
}

TEST_F(StreamWriterTest, ReportsAFileThatCannotBeCreated) {
    std::string error;
    // create does not make missing parent folders; it returns null and leaves the system's message
    // in error.
    EXPECT_FALSE(StreamWriter::create(dir / "missing" / "Mix.wav", 48000, 2, error));
    EXPECT_EQ(error, "No such file or directory");
}

} // namespace
} // namespace tessiro
