// libFuzzer harness: the preference file as the store loads it from disk.
#include "backends/posix/JsonPreferences.h"
#include "util/Diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tessiro;

namespace {

// Writes each input over one scratch file, loads it through a fresh JsonPreferences and asks for a
// few keys as every value type in turn. A key is thus also read as types its value does not have.
std::filesystem::path scratchFolder() {
    // mkdtemp() replaces the trailing X characters in place, so the name has to be a writable
    // string.
    std::string name = (std::filesystem::temp_directory_path() / "tessiro-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = scratchFolder();
    static const bool quiet = [] {
        setDiagnosticSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::error_code ec;
    // Clears what the previous input left in the folder, so that a result depends on this input
    // alone.
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const auto file = folder / "preferences.json";
    {
        std::ofstream out(file, std::ios::binary); // no fsync: thousands of inputs a second
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) return 0;
    }
    JsonPreferences prefs(file);
    for (const char* key : {"slots", "volume", "buffer", "kbdEnabled", "midiSource"}) {
        prefs.boolean(key);
        prefs.integer(key);
        prefs.number(key);
        prefs.finiteNumber(key);
        prefs.string(key);
        prefs.data(key);
    }
    return 0;
}
