#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tessiro::test {

// A WAV file as a reader that knows nothing of libsndfile sees it: the RIFF chunks walked by
// hand, 32-bit float samples taken from the data chunk.
struct WavContents {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::uint16_t formatTag = 0;
    std::uint32_t dataBytes = 0;
    std::vector<std::string> chunks; // ids in file order
    std::vector<float> samples;      // interleaved
    std::int64_t frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    float at(std::int64_t frame, int channel) const {
        return samples[std::size_t(frame * channels + channel)];
    }
};

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// `complete`: the sizes in the header must match the file's (a finished file). Otherwise the
// header may tell less than is on disk, as in a file still being written.
inline std::optional<WavContents> readWav(const std::string& path, bool complete = true) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0 ||
        (complete ? le32(d.data() + 4) + 8 != d.size() : le32(d.data() + 4) + 8 > d.size())) {
        return std::nullopt;
    }
    WavContents w;
    const std::size_t end = le32(d.data() + 4) + 8;
    for (std::size_t at = 12; at + 8 <= end;) {
        std::string id(reinterpret_cast<const char*>(d.data() + at), 4);
        std::uint32_t size = le32(d.data() + at + 4);
        const unsigned char* body = d.data() + at + 8;
        if (at + 8 + size > end) return std::nullopt;
        w.chunks.push_back(id);
        if (id == "fmt ") {
            w.formatTag = std::uint16_t(body[0] | body[1] << 8);
            w.channels = body[2] | body[3] << 8;
            w.sampleRate = int(le32(body + 4));
            w.bitsPerSample = body[14] | body[15] << 8;
        } else if (id == "data") {
            w.dataBytes = size;
            w.samples.resize(size / 4);
            std::memcpy(w.samples.data(), body, w.samples.size() * 4);
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

} // namespace tessiro::test
