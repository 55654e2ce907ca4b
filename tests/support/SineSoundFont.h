#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessiro::test {

// A SoundFont 2 file as small as one can be: one looped sine sample, one instrument, one
// preset (bank 0, program 0). The sample holds 100 frames per cycle at `sampleRate`, on the
// key of A4, so that note 69 sounds at sampleRate / 100 Hz.
inline void writeSineSoundFont(const std::string& path, std::uint32_t sampleRate = 44000) {
    using Bytes = std::vector<char>;
    auto put = [](Bytes& into, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            into.push_back(char((value >> (8 * i)) & 0xFF));
    };
    auto zeros = [](Bytes& into, std::size_t count) { into.insert(into.end(), count, '\0'); };
    auto name = [](Bytes& into, const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            into.push_back(i < text.size() ? text[i] : '\0');
    };
    auto chunk = [&](const char* id, const Bytes& body) {
        Bytes out(id, id + 4);
        put(out, std::uint32_t(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() % 2) out.push_back('\0');
        return out;
    };
    auto list = [&](const char* type, const std::vector<Bytes>& chunks) {
        Bytes body(type, type + 4);
        for (const Bytes& c : chunks)
            body.insert(body.end(), c.begin(), c.end());
        return chunk("LIST", body);
    };

    constexpr std::uint32_t cycle = 100, frames = 4400, loopStart = 1000, loopEnd = 4000;
    Bytes samples;
    for (std::uint32_t i = 0; i < frames + 46; ++i) { // 46 zero frames close the sample data
        const double phase = 2 * M_PI * double(i % cycle) / cycle;
        put(samples, std::uint32_t(std::int16_t(i < frames ? 24000 * std::sin(phase) : 0)), 2);
    }

    Bytes version, engine, title;
    put(version, 2, 2);
    put(version, 1, 2);
    name(engine, "EMU8000", 8);
    name(title, "Tessiro sine", 14);

    Bytes presets, presetZones, presetModulators(10, '\0'), presetGenerators;
    name(presets, "Sine", 20);
    for (std::uint32_t v : {0u, 0u, 0u}) // program, bank, first zone
        put(presets, v, 2);
    zeros(presets, 12); // library, genre, morphology
    name(presets, "EOP", 20);
    zeros(presets, 4);
    put(presets, 1, 2);
    zeros(presets, 12);
    for (std::uint32_t v : {0u, 0u, 1u, 0u}) // zone: first generator, first modulator; end
        put(presetZones, v, 2);
    for (std::uint32_t v : {41u, 0u, 0u, 0u}) // instrument 0; end
        put(presetGenerators, v, 2);

    Bytes instruments, instrumentZones, instrumentModulators(10, '\0'), instrumentGenerators;
    name(instruments, "Sine", 20);
    put(instruments, 0, 2);
    name(instruments, "EOI", 20);
    put(instruments, 1, 2);
    for (std::uint32_t v : {0u, 0u, 2u, 0u})
        put(instrumentZones, v, 2);
    for (std::uint32_t v : {54u, 1u, 53u, 0u, 0u, 0u}) // loop on, sample 0 (last); end
        put(instrumentGenerators, v, 2);

    Bytes headers;
    name(headers, "Sine", 20);
    for (std::uint32_t v : {0u, frames, loopStart, loopEnd, sampleRate})
        put(headers, v, 4);
    put(headers, 69, 1); // original key
    put(headers, 0, 1);  // pitch correction
    put(headers, 0, 2);  // sample link
    put(headers, 1, 2);  // mono
    name(headers, "EOS", 46);

    Bytes body{'s', 'f', 'b', 'k'};
    for (const Bytes& part :
         {list("INFO", {chunk("ifil", version), chunk("isng", engine), chunk("INAM", title)}),
          list("sdta", {chunk("smpl", samples)}),
          list("pdta",
               {chunk("phdr", presets), chunk("pbag", presetZones), chunk("pmod", presetModulators),
                chunk("pgen", presetGenerators), chunk("inst", instruments),
                chunk("ibag", instrumentZones), chunk("imod", instrumentModulators),
                chunk("igen", instrumentGenerators), chunk("shdr", headers)})}) {
        body.insert(body.end(), part.begin(), part.end());
    }
    const Bytes file = chunk("RIFF", body);
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}

} // namespace tessiro::test
