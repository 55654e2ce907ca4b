#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace tessiro {

// One audio file of a recording session: 32-bit float WAV, interleaved, that switches to RF64
// only when it outgrows plain WAV. Places each block at its position on the session's
// timeline: a gap before it becomes silence, what was already written is skipped, and nothing
// reaches the limit. Not thread-safe: one writer thread owns it.
class StreamWriter {
public:
    // Creates (or replaces) the file. Null with the reason in `error` when that fails.
    static std::unique_ptr<StreamWriter>
    create(const std::filesystem::path& path, double sampleRate, int channels, std::string& error);
    ~StreamWriter(); // closes when still open
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // `source` holds sourceChannels non-interleaved channels of `frames` frames; position is
    // the timeline position of the first frame. False with the reason on a write error.
    bool write(const float* const* source, int sourceChannels, std::uint32_t frames,
               std::int64_t position, std::optional<std::int64_t> limit, std::string& error);
    bool writeSilence(std::int64_t frames, std::string& error);
    // Makes the header tell the frames written so far, so a reader (or what is left after a
    // crash) finds them.
    bool updateHeader(std::string& error);
    // Finalises the header. False with the reason when the last writes fail.
    bool close(std::string& error);

    std::int64_t written() const { return written_; }
    int channels() const { return channels_; }

    // How a gap of n frames is written: chunks of at most silenceChunkFrames.
    static std::vector<std::int64_t> silenceChunks(std::int64_t frames);
    static constexpr std::int64_t silenceChunkFrames = 4096;

private:
    StreamWriter(SNDFILE* file, int channels, std::filesystem::path path);
    bool writeSlice(const float* const* source, int sourceChannels, std::uint32_t from,
                    std::uint32_t count, std::string& error);
    bool writeInterleaved(const float* data, std::int64_t frames, std::string& error);

    SNDFILE* file_;
    int channels_;
    std::filesystem::path path_;
    std::int64_t written_ = 0;
    std::vector<float> scratch_; // interleaved frames on their way to the file
};

} // namespace tessiro
