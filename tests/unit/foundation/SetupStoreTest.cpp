/*
 * Checks how the store maps places to files in a state folder, and how it writes, reads and lists
 * setups there. Place indices start at 0 and file numbers at 1. Files that are missing or can't be
 * decoded show up as empty results for their place and don't disturb the others.
 */
#include "setups/SetupStore.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"

#include <gtest/gtest.h>

#include <iterator>
using namespace tessiro;

TEST(SetupStore, placesAreNumberedFromOneInTheZestawyFolder) {
    // Numbers are padded to two digits, so index 8 gives 09 and index 9 gives 10.
    EXPECT_EQ(setupFile("/state", 0), "/state/Zestawy/zestaw-01.json");
    EXPECT_EQ(setupFile("/state", 8), "/state/Zestawy/zestaw-09.json");
    EXPECT_EQ(setupFile("/state", 9), "/state/Zestawy/zestaw-10.json");
}

TEST(SetupStore, aWrittenSetupReadsBackAndReplacesTheOldFile) {
    test::TempFolder folder;
    const auto state = folder / "deep" / "Tessiro"; // created by the write
    SetupFile first{"Pierwszy", {{{"A", 1, -2.5f, false, {}, {}, 0, true, {}, {}}, {}}}};
    SetupFile second{
        "Drugi",
        {{{"B", 2, 0, true, 7, {}, 0, true, {}, {}}, PlistDictionary{{"x", Bytes{1, 2}}}}}};
    ASSERT_TRUE(writeSetup(state, 3, first));
    ASSERT_TRUE(writeSetup(state, 3, second));
    EXPECT_EQ(readSetup(state, 3), second);
    EXPECT_FALSE(readSetup(state, 4));
    // A count of one shows that the second write replaced the first file and left no temporary
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(setupFolder(state)),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SetupStore, namesComeFromReadableFilesOnly) {
    test::TempFolder folder;
    const auto state = folder.path();
    ASSERT_TRUE(writeSetup(state, 0, {"Jazz", {}}));
    ASSERT_TRUE(writeSetup(state, 9, {"Dziesiąty", {}}));
    // The name in this file is readable, but its slot has no config. The place must still have no
    // name, because a setup that can't be loaded shouldn't be listed.
    ASSERT_TRUE(
        writeFileAtomically(setupFile(state, 4), std::string(R"({"name":"Broken","slots":[{}]})")));
    // Number 00 belongs to no place, since numbering starts at one, so "Zero" must not appear in
    // the result.
    ASSERT_TRUE(writeFileAtomically(setupFolder(state) / "zestaw-00.json",
                                    std::string(R"({"name":"Zero","slots":[]})")));
    auto names = loadSetupNames(state);
    for (int i = 0; i < setupPlaceCount; ++i) {
        std::optional<std::string> expected;
        if (i == 0) expected = "Jazz";
        if (i == 9) expected = "Dziesiąty";
        EXPECT_EQ(names[i], expected) << i;
    }
    // A folder that doesn't exist gives ten empty names and no error.
    EXPECT_EQ(loadSetupNames(folder / "missing"), (std::array<std::optional<std::string>, 10>{}));
}
