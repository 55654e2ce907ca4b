/*
 * Checks what happens when stored setups hold values beyond their limits, or can't be used at all.
 * Numbers out of range are pulled to the nearest limit and reported, while damaged or oversized
 * files yield no setup but a damage kind and a diagnostic line. The store tests put a file into a
 * temporary state folder, capture the diagnostics, read through the store, then compare the file
 * with its original text to show that reading never rewrites it.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace tessiro;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(TESSIRO_FIXTURES) / "setups";

// A file that can't be read gives the same empty text as an empty file, so a test that depends on
// a fixture should check for that first.
std::string textOf(const std::filesystem::path& path) {
    auto bytes = readWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string fixtureText(const std::string& name) {
    return textOf(fixtures / name);
}

// Diagnostic lines of a test, restored to standard output afterwards.
struct CapturedLines {
    CapturedLines() {
        // The sink holds a pointer to this object, so the object must stay where it was built
        // while the sink is installed. The destructor removes the sink before the lines member is
        // destroyed.
        setDiagnosticSinkForTesting([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~CapturedLines() { setDiagnosticSinkForTesting({}); }
    // True when a single line contains all the words, in whatever order. Words spread over several
    // lines don't count.
    bool any(const std::vector<std::string>& words) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return line.find(w) != std::string::npos;
            });
        });
    }
    std::vector<std::string> lines;
};

} // namespace

TEST(ReadLimits, aFullRangeStoredSetupReadsAndWritesBackByteForByte) {
    const std::string stored = fixtureText("full-range.json");
    ASSERT_FALSE(stored.empty());
    CapturedLines log;
    auto setup = decodeSetupFile(stored);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->slots[0].config.gainDb, 12.f);
    EXPECT_EQ(setup->slots[1].config.gainDb, -40.f);
    EXPECT_EQ(setup->slots[0].config.channel, 16);
    EXPECT_EQ(encodeSetupFile(*setup), stored);
    // The gains 12 and -40 and the channel 16 are limits that still belong to the range, so
    // nothing may be clamped or reported.
    EXPECT_TRUE(log.lines.empty());
}

TEST(ReadLimits, valuesOutsideTheirDomainReadClampedWithALineNamingFileAndMember) {
    // The slot counts from zero here. An empty extFirst means that the setup read must not have
    // that member at all, which differs from a value clamped to 0.
    struct Case {
        const char* file;
        std::size_t slot;
        const char* member;
        float gainDb;
        std::int64_t channel;
        std::optional<std::int64_t> extFirst;
    };
    // What the user sees: the slider at its end (or the nearest channel) instead of a scream.
    const Case cases[] = {
        {"gain-200db.json", 0, "gainDb", 12.f, 1, {}},
        {"gain-3e38.json", 0, "gainDb", 12.f, 1, {}},
        {"gain-minus-1000db.json", 0, "gainDb", -40.f, 1, {}},
        {"channels-out-of-range.json", 0, "channel", 0.f, 16, {}},
        {"channels-out-of-range.json", 1, "channel", 0.f, 0, {}},
        {"ext-first-out-of-range.json", 0, "extFirst", 0.f, 0, 0},
        {"ext-first-out-of-range.json", 1, "extFirst", 0.f, 0, maximumExtFirst},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder because all of them use place 0, and copy_file fails when
        // its target exists. It doesn't create parent folders either, hence the call before it.
        test::TempFolder state;
        std::filesystem::create_directories(setupFolder(state.path()));
        std::filesystem::copy_file(fixtures / c.file, setupFile(state.path(), 0));
        CapturedLines log;
        auto setup = readSetup(state.path(), 0);
        ASSERT_TRUE(setup) << c.file;
        const SlotConfig& config = setup->slots.at(c.slot).config;
        EXPECT_EQ(config.gainDb, c.gainDb) << c.file;
        EXPECT_EQ(config.channel, c.channel) << c.file;
        EXPECT_EQ(config.extFirst, c.extFirst) << c.file;
        // File names and slot numbers in the diagnostics count from one: place 0 is
        // zestaw-01.json, and slot index 1 is reported as "slot 2".
        EXPECT_TRUE(log.any({"zestaw-01.json", "slot " + std::to_string(c.slot + 1), c.member}))
            << c.file;
        // Reading leaves the file as it was.
        EXPECT_EQ(textOf(setupFile(state.path(), 0)), fixtureText(c.file)) << c.file;
    }
}

TEST(ReadLimits, theSlotsPreferenceIsClampedLikeASetupFile) {
    // Three members are out of range and each must leave one entry: channel 99 becomes 16, gain
    // 3e38 becomes 12 and extFirst -7 becomes 0. The gain still fits a float, so it is clamped and
    // not refused.
    std::vector<ClampedMember> clamped;
    auto configs = decodeSlotConfigs(
        R"([{"pluginID":"P","channel":99,"gainDb":3e38,"muted":false,"extFirst":-7}])", &clamped);
    ASSERT_TRUE(configs);
    EXPECT_EQ((*configs)[0].channel, 16);
    EXPECT_EQ((*configs)[0].gainDb, 12.f);
    EXPECT_EQ((*configs)[0].extFirst, 0);
    EXPECT_EQ(clamped.size(), 3u);
}

namespace {

// A well-formed setup made larger than any real one by a long unknown member.
std::string oversizedSetup() {
    // The padding alone reaches setupFileLimit and the surrounding text takes the total past it.
    // The JSON stays valid, so size is the one reason to reject it.
    std::string text = R"({"name":"Big","slots":[],"padding":")";
    text.append(setupFileLimit, 'x');
    return text + "\"}";
}

} // namespace

TEST(ReadLimits, aDamagedOrOversizedSetupIsShownAsDamagedWithALineAndStaysOnDisk) {
    struct Case {
        const char* what;
        std::string content;
        SetupDamage damage;
    };
    const Case cases[] = {
        {"truncated", fixtureText("truncated.json"), SetupDamage::unreadable},
        {"random bytes", fixtureText("random-bytes.json"), SetupDamage::unreadable},
        {"a channel as text", fixtureText("wrongly-typed.json"), SetupDamage::unreadable},
        {"a name that is no text", fixtureText("name-not-text.json"), SetupDamage::unreadable},
        {"larger than any real setup", oversizedSetup(), SetupDamage::tooLarge},
    };
    for (const auto& c : cases) {
        test::TempFolder state;
        std::filesystem::create_directories(setupFolder(state.path()));
        // Place 2 is zestaw-03.json. Place 3 gets no file, so it can show that an absent setup
        // isn't reported as damage.
        ASSERT_TRUE(writeFileAtomically(setupFile(state.path(), 2), c.content));
        CapturedLines log;
        auto places = readSetupPlaces(state.path());
        EXPECT_FALSE(places[2].name) << c.what;
        EXPECT_EQ(places[2].damage, c.damage) << c.what;
        EXPECT_EQ(places[3].damage, SetupDamage::none) << c.what; // missing is no damage
        EXPECT_TRUE(log.any({"zestaw-03.json"})) << c.what;
        EXPECT_EQ(textOf(setupFile(state.path(), 2)), c.content) << c.what;
    }
}
