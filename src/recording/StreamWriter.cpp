/*
 * Puts one stream of a session on disk through libsndfile, turning blocks that carry a timeline
 * position into one continuous file. write compares a block's position with written_, the count of
 * frames already in the file, lets writeSilence fill a gap and hands the part not yet written to
 * writeSlice. Both end in writeInterleaved, the one place that advances written_. close finalises
 * the file first and edits its header in place afterwards; after that, write does nothing and
 * returns true.
 */
#include "recording/StreamWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tessiro {

namespace {

// The system's reason when there is one (a full disk says so), else libsndfile's.
std::string describe(SNDFILE* file) {
    // errno counts here only because the callers set it to 0 before the library call; a value left
    // from earlier would otherwise be reported as the reason.
    if (errno != 0) return std::strerror(errno);
    return sf_strerror(file);
}

// libsndfile 1.2.0 ignores SFC_SET_ADD_PEAK_CHUNK for RF64 and writes a PEAK chunk holding
// the time of writing. Turning it into a JUNK chunk of zeros (which every reader skips) keeps
// the layout valid and makes equal sound give equal files.
void blankPeakChunk(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return;
    unsigned char head[512];
    std::size_t n = std::fread(head, 1, sizeof head, f);
    // Chunks begin at byte 12, behind the file id, the size and the form type, and each has an
    // 8-byte head: id, then little-endian size.
    for (std::size_t at = 12; at + 8 <= n;) {
        std::uint32_t size = std::uint32_t(head[at + 4]) | std::uint32_t(head[at + 5]) << 8 |
                             std::uint32_t(head[at + 6]) << 16 | std::uint32_t(head[at + 7]) << 24;
        // Sound follows from here on, so the search must not read it as chunk heads.
        if (std::memcmp(head + at, "data", 4) == 0) break;
        if (std::memcmp(head + at, "PEAK", 4) == 0 && at + 8 + size <= n) {
            std::vector<unsigned char> junk(8 + size, 0);
            std::memcpy(junk.data(), "JUNK", 4);
            // The old size stays, so the chunks behind this one keep their offsets.
            std::memcpy(junk.data() + 4, head + at + 4, 4);
            // The seek is also what C requires between reading and writing one stream.
            if (std::fseek(f, long(at), SEEK_SET) == 0) std::fwrite(junk.data(), 1, junk.size(), f);
            break;
        }
        // An odd-sized chunk has a pad byte: one of 5 bytes at 12 puts the next at 26.
        at += 8 + size + (size & 1);
    }
    std::fclose(f);
}

} // namespace

std::unique_ptr<StreamWriter> StreamWriter::create(const std::filesystem::path& path,
                                                   double sampleRate, int channels,
                                                   std::string& error) {
    SF_INFO info{};
    info.samplerate = int(sampleRate + 0.5);
    info.channels = channels;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    errno = 0;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // No handle exists yet, so the library's text for the failed open is asked for with null.
        error = errno != 0 ? std::strerror(errno) : sf_strerror(nullptr);
        return nullptr;
    }
    // A plain WAV until 4 GiB (past that its sizes would wrap); no PEAK chunk, so equal sound
    // gives equal files.
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<StreamWriter>(new StreamWriter(file, channels, path));
}

StreamWriter::StreamWriter(SNDFILE* file, int channels, std::filesystem::path path)
    : file_(file), channels_(channels), path_(std::move(path)) {
    scratch_.reserve(std::size_t(silenceChunkFrames) * std::size_t(channels));
}

StreamWriter::~StreamWriter() {
    // A destructor can't report a failure; who needs the reason calls close first, which makes
    // this call a no-op.
    std::string ignored;
    close(ignored);
}

std::vector<std::int64_t> StreamWriter::silenceChunks(std::int64_t frames) {
    std::vector<std::int64_t> chunks;
    // 10000 frames give 4096, 4096 and 1808; zero or fewer give no chunk.
    for (std::int64_t left = frames; left > 0; left -= silenceChunkFrames)
        chunks.push_back(std::min(left, silenceChunkFrames));
    return chunks;
}

bool StreamWriter::write(const float* const* source, int sourceChannels, std::uint32_t frames,
                         std::int64_t position, std::optional<std::int64_t> limit,
                         std::string& error) {
    std::int64_t end = position + frames;
    // The limit cuts the block's end: 64 frames at 150 with limit 200 end at 200, not 214.
    if (limit && *limit < end) end = *limit;
    if (written_ >= end) return true;
    if (written_ < position && !writeSilence(position - written_, error)) return false;
    // An overlap is skipped: with 100 frames written, 64 frames at 80 end at 144, so the slice
    // starts at source frame 20 and has 44 frames.
    std::int64_t start = std::max(position, written_);
    // A negative difference would become a huge count in the cast below.
    if (end - start <= 0) return true;
    return writeSlice(source, sourceChannels, std::uint32_t(start - position),
                      std::uint32_t(end - start), error);
}

bool StreamWriter::writeSilence(std::int64_t frames, std::string& error) {
    if (!file_ || frames <= 0) return true;
    std::vector<float> zeros(std::size_t(std::min(frames, silenceChunkFrames)) *
                             std::size_t(channels_));
    for (std::int64_t chunk : silenceChunks(frames)) {
        if (!writeInterleaved(zeros.data(), chunk, error)) return false;
    }
    return true;
}

bool StreamWriter::writeSlice(const float* const* source, int sourceChannels, std::uint32_t from,
                              std::uint32_t count, std::string& error) {
    if (!file_) return true;
    scratch_.resize(std::size_t(count) * std::size_t(channels_));
    // Channel k goes to every channels_-th float from k on; in stereo, frame 3 of channel 1 lands
    // at index 7. sourceChannels must be at least 1, and source channels beyond the file's are
    // dropped.
    for (int k = 0; k < channels_; ++k) {
        // A mono source fills every channel of the file.
        const float* in = source[std::min(k, sourceChannels - 1)] + from;
        float* out = scratch_.data() + k;
        for (std::uint32_t f = 0; f < count; ++f, out += channels_)
            *out = in[f];
    }
    return writeInterleaved(scratch_.data(), count, error);
}

bool StreamWriter::writeInterleaved(const float* data, std::int64_t frames, std::string& error) {
    errno = 0;
    sf_count_t done = sf_writef_float(file_, data, frames);
    // A short write still counts the frames that got through, so written_ stays true to the file.
    written_ += done;
    if (done == frames) return true;
    error = describe(file_);
    return false;
}

bool StreamWriter::updateHeader(std::string& error) {
    if (!file_) return true;
    errno = 0;
    sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (sf_error(file_) == SF_ERR_NO_ERROR) return true;
    error = describe(file_);
    return false;
}

bool StreamWriter::close(std::string& error) {
    if (!file_) return true;
    errno = 0;
    // The handle is gone even when closing fails, so file_ is cleared first and the reason comes
    // from the status number.
    int status = sf_close(std::exchange(file_, nullptr));
    // Has to follow sf_close, which writes the header a last time.
    blankPeakChunk(path_);
    if (status == 0) return true;
    error = errno != 0 ? std::strerror(errno) : sf_error_number(status);
    return false;
}

} // namespace tessiro
