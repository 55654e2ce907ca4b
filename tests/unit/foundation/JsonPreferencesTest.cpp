/*
 * Checks a preference store that keeps typed values in one JSON file. The tests change a store in
 * a temporary folder, then look at the file's text or open a second store on the same path to see
 * what reached the disk. Without a main loop a change is written at once; with one it waits for a
 * pause, a flush or the store's destruction. A file that cannot be read is renamed while the store
 * is being constructed, so the diagnostic sink has to be in place before that.
 */
#include "backends/posix/JsonPreferences.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"

#include "backends/sim/SimMainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tessiro;

namespace {

// A failed read gives "<missing>", so a comparison fails with a readable text instead of
// dereferencing an empty optional.
std::string readText(const std::filesystem::path& path) {
    auto bytes = readWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// Directory order is unspecified, hence the sort. Names starting with a dot are listed too, so a
// leftover temporary file would show up.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Captures diagnostic lines while alive.
struct DiagnosticLines {
    DiagnosticLines() {
        // The sink holds this, so the object must stay where it was built. The line is copied into
        // a string because the view need not outlive the call.
        setDiagnosticSinkForTesting([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Runs before the lines member is destroyed, so the sink never writes into a dead vector.
    ~DiagnosticLines() { setDiagnosticSinkForTesting({}); }
    std::vector<std::string> lines;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the setenv or unsetenv call below may invalidate
        // the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set before, which differs from being set to
        // an empty text, so it is unset again.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(JsonPreferences, everyTypeKeepsItsTypeAcrossAReload) {
    test::TempFolder folder;
    const auto file = folder / "Tessiro" / "preferences.json"; // the folder does not exist yet
    // The awkward ones are 2.0, which must not come back as an integer, -9000000000, which needs
    // more than 32 bits, and the empty blob, which must stay distinct from an empty string.
    const std::vector<std::pair<std::string, PreferenceValue>> values = {
        {"flag", true},
        {"off", false},
        {"count", std::int64_t{3}},
        {"negative", std::int64_t{-9000000000}},
        {"whole", 2.0},
        {"fraction", 0.8},
        {"huge", 1e300},
        {"name", std::string("żółć/\"x\"")},
        {"blob", Bytes{0, 1, 0xFF}},
        {"empty blob", Bytes{}},
    };
    {
        JsonPreferences prefs(file);
        for (const auto& [key, value] : values)
            prefs.setValue(key, value);
    }
    JsonPreferences reloaded(file);
    for (const auto& [key, value] : values) {
        auto back = reloaded.value(key);
        ASSERT_TRUE(back) << key;
        // Compares which alternative the variant holds, so a changed type is reported as such
        // before the values are compared.
        EXPECT_EQ(back->index(), value.index()) << key;
        EXPECT_EQ(*back, value) << key;
    }
}

TEST(JsonPreferences, theFileIsOneJsonObjectWrittenAtOnceOnEveryChange) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    JsonPreferences prefs(file);
    prefs.setBool("flag", true);
    prefs.setInt("n", 3);
    prefs.setDouble("x", 2.0);
    prefs.setString("s", "a/b");
    prefs.setData("blob", Bytes{0, 1, 0xFF});
    // Keys come out sorted, not in the order they were set, and 2.0 keeps its decimal point so
    // that it reads back as a double. Bytes are wrapped in an object, which tells them from a
    // string: 00 01 FF becomes "AAH/".
    EXPECT_EQ(readText(file), R"({
  "blob": {
    "base64": "AAH/"
  },
  "flag": true,
  "n": 3,
  "s": "a/b",
  "x": 2.0
}
)");
    // A change replaces the file by a new one instead of rewriting it in place.
    const auto before = folder / "before.json";
    // The hard link is a second name for the same file content. Writing in place would change both
    // names, while replacing the file leaves the old content, blob included, under before.json.
    std::filesystem::create_hard_link(file, before);
    prefs.remove("blob");
    prefs.remove("never there");
    EXPECT_FALSE(JsonPreferences(file).contains("blob"));
    EXPECT_NE(readText(before).find("base64"), std::string::npos);
    std::filesystem::remove(before);
    EXPECT_EQ(filesIn(folder.path()), std::vector{file}); // no temporary files left behind
}

TEST(JsonPreferences, anUnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
    // The list holds broken JSON as well as valid JSON whose top level is not an object; both
    // kinds are treated alike.
    const std::string unreadable[] = {
        "{\"a\": 1",
        "",
        "[1, 2]",
        "\"text\"",
        "null",
        "{\"s\": \"\xFF\xFE\"}", // not UTF-8
    };
    for (const auto& content : unreadable) {
        test::TempFolder folder;
        const auto file = folder / "preferences.json";
        ASSERT_TRUE(writeFileAtomically(file, content));
        DiagnosticLines diagnostics;
        JsonPreferences prefs(file);
        EXPECT_FALSE(prefs.contains("a")) << content;
        EXPECT_EQ(diagnostics.lines.size(), 1u) << content;

        auto files = filesIn(folder.path());
        // The one file is the renamed original: loading alone does not create a new preferences
        // file, the first change does.
        ASSERT_EQ(files.size(), 1u) << content;
        EXPECT_TRUE(files[0].filename().string().starts_with("preferences.json.unreadable-"));
        EXPECT_EQ(readText(files[0]), content);

        prefs.setInt("a", 1);
        EXPECT_EQ(JsonPreferences(file).integer("a"), 1);
    }
}

TEST(JsonPreferences, aSetAsideFileNeverOverwritesAnEarlierOne) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    DiagnosticLines diagnostics;
    for (const char* content : {"first {", "second {", "third {"}) {
        ASSERT_TRUE(writeFileAtomically(file, std::string(content)));
        // Constructing the store is what sets the file aside. The three follow each other quickly,
        // so the new names must differ even then.
        JsonPreferences prefs(file);
    }
    std::vector<std::string> contents;
    for (const auto& f : filesIn(folder.path()))
        contents.push_back(readText(f));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first {", "second {", "third {"}));
}

TEST(JsonPreferences, valuesOfUnknownShapeAreSkippedAndTheRestReads) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    // The object with two members is refused although its base64 is valid, since a blob has just
    // that one member. 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer.
    ASSERT_TRUE(writeFileAtomically(file, std::string(R"({
        "null": null, "list": [1], "object": {"x": 1}, "badData": {"base64": "!!"},
        "twoMembers": {"base64": "AA==", "y": 1}, "tooBig": 18446744073709551615,
        "ok": 7, "data": {"base64": "AA=="}
    })")));
    JsonPreferences prefs(file);
    for (const char* key : {"null", "list", "object", "badData", "twoMembers", "tooBig"}) {
        EXPECT_FALSE(prefs.contains(key)) << key;
    }
    EXPECT_EQ(prefs.integer("ok"), 7);
    EXPECT_EQ(prefs.data("data"), Bytes{0});
    EXPECT_EQ(filesIn(folder.path()).size(), 1u); // not set aside
}

TEST(JsonPreferences, theDefaultFileLivesInTheXdgConfigFolder) {
    {
        // The inner block ends before the second half, so the variable is restored first and the
        // two settings do not overlap.
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(JsonPreferences::defaultPath(), "/somewhere/config/Tessiro/preferences.json");
    }
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(JsonPreferences::defaultPath(), "/home/someone/.config/Tessiro/preferences.json");
}

TEST(JsonPreferences, withAMainLoopChangesAreWrittenOnceTheyPauseAndOnFlush) {
    tessiro::test::TempFolder folder;
    auto file = folder.path() / "preferences.json";
    tessiro::SimClock clock(0);
    tessiro::SimMainLoop loop(clock);
    {
        JsonPreferences prefs(file, &loop);
        // One second of simulated time passes with a change every 0.02 s, and no write may happen
        // in between. The last value set is 49 / 100 = 0.49.
        for (int i = 0; i < 50; ++i) {
            prefs.setDouble("volume", i / 100.0);
            loop.advance(0.02); // a dragged slider
        }
        EXPECT_FALSE(std::filesystem::exists(file));
        loop.advance(JsonPreferences::writeDelaySeconds);
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_DOUBLE_EQ(JsonPreferences(file).number("volume"), 0.49);

        prefs.setInt("buffer", 64);
        prefs.flush();
        EXPECT_EQ(JsonPreferences(file).integer("buffer"), 64);
        // Left pending on purpose: neither time nor a flush follows, so only the store's
        // destruction can write it.
        prefs.setInt("buffer", 128);
    }
    // Nothing pending is lost when the store goes away.
    EXPECT_EQ(JsonPreferences(file).integer("buffer"), 128);
    // A callback still waiting in the loop would outlive the store it belongs to.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(JsonPreferences, aFileLargerThanAnyRealOneIsSetAsideUnread) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    std::string content = R"({"a": 1, "padding": ")";
    // The padding alone is as long as the limit, so the JSON around it takes the file over. The
    // text is valid JSON, which leaves size as the only ground for refusal.
    content.append(JsonPreferences::fileLimit, 'x');
    content += "\"}";
    ASSERT_TRUE(writeFileAtomically(file, content));
    DiagnosticLines diagnostics;
    JsonPreferences prefs(file);
    EXPECT_FALSE(prefs.contains("a"));
    auto files = filesIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("preferences.json.unreadable-"));
    EXPECT_EQ(std::filesystem::file_size(files[0]), content.size());
}

TEST(JsonPreferences, aTemporaryFileLeftByAKilledWriteIsRemovedOnLoad) {
    test::TempFolder folder;
    const auto file = folder / "preferences.json";
    // The name is a dot, the preference file's own name and a suffix. The other file differs only
    // in the name in the middle and must survive, as it belongs to another file.
    const auto stale = folder / ".preferences.json.k1LL3d";
    const auto other = folder / ".other.json.k1LL3d";
    for (const auto& p : {stale, other}) {
        ASSERT_TRUE(writeFileAtomically(p, std::string("{\"half\": ")));
        // Both are dated an hour back after writing, so that they look abandoned and not like a
        // write still under way.
        std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() -
                                                std::chrono::hours(1));
    }
    JsonPreferences prefs(file);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
}
