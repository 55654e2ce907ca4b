/*
 * Checks how a slot's state dictionary is written to, read from and removed from a folder, and
 * what a start-up load does with a file it cannot use. Cases write through writeStateFile, or
 * plant raw bytes at the path that stateFile gives, and then read back by the same slot index. An
 * unusable or missing file gives an empty result from both readStateFile and loadStateFile. The
 * last case shows that loadStateFile also moves a bad file to another name.
 */
#include "host/StateFiles.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/Diagnostics.h"
#include "util/PlistCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tessiro;

TEST(StateFiles, slotIdsAreNumberedFromOne) {
    // The index counts from zero and the file name from one, so index 2 gives slot-3.plist.
    EXPECT_EQ(stateFile("/state", 0), "/state/slot-1.plist");
    EXPECT_EQ(stateFile("/state", 2), "/state/slot-3.plist");
    EXPECT_EQ(stateFile("/state", 7), "/state/slot-8.plist");
}

TEST(StateFiles, aStateIsABinaryPropertyListThatReadsBack) {
    test::TempFolder folder;
    const auto state = folder / "Tessiro";
    const PlistDictionary sound{{"uri", "urn:x"}, {"params", PlistArray{0.5, 1}}};
    // Nothing here creates the Tessiro folder beforehand, so the write has to make it.
    ASSERT_TRUE(writeStateFile(state, 2, sound));
    auto bytes = readWholeFile(state / "slot-3.plist");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");
    EXPECT_EQ(readStateFile(state, 2), sound);

    EXPECT_TRUE(removeStateFile(state, 2));
    EXPECT_FALSE(readStateFile(state, 2));
    EXPECT_TRUE(removeStateFile(state, 2)); // already gone: no error
}

TEST(StateFiles, aStateThatCannotBeWrittenLeavesTheOldFile) {
    test::TempFolder folder;
    ASSERT_TRUE(writeStateFile(folder.path(), 0, {{"a", 1}}));
    // The byte 0xFF cannot occur in UTF-8, so this value is refused, and the refusal must come
    // before the earlier file is touched.
    EXPECT_FALSE(writeStateFile(folder.path(), 0, {{"a", std::string("\xFF")}}));
    EXPECT_EQ(readStateFile(folder.path(), 0), (PlistDictionary{{"a", 1}}));
}

TEST(StateFiles, aFileThatIsNoDictionaryReadsAsNoState) {
    test::TempFolder folder;
    // A well-formed property list whose root is an array, not a dictionary. Index 2 gets bytes
    // that do not decode, and index 3 has no file.
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 1), *encodeBinaryPlist(PlistArray{})));
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 2), std::string("garbage")));
    EXPECT_FALSE(readStateFile(folder.path(), 1));
    EXPECT_FALSE(readStateFile(folder.path(), 2));
    EXPECT_FALSE(readStateFile(folder.path(), 3));
}

TEST(StateFiles, aStateFileThatCannotBeUsedAtStartUpIsKeptAsideNotLost) {
    test::TempFolder folder;
    setDiagnosticSinkForTesting([](std::string_view) {});
    std::string huge(stateFileLimit + 1, 'x');
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 1), std::string("garbage")));
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 2), huge));
    ASSERT_TRUE(writeStateFile(folder.path(), 3, {{"a", 1}}));
    EXPECT_FALSE(loadStateFile(folder.path(), 1));
    EXPECT_FALSE(loadStateFile(folder.path(), 2));
    EXPECT_EQ(loadStateFile(folder.path(), 3), (PlistDictionary{{"a", 1}}));
    EXPECT_FALSE(loadStateFile(folder.path(), 4)); // missing: nothing to keep
    // The silent sink is global, so it is taken out again before other tests run.
    setDiagnosticSinkForTesting({});
    int aside = 0;
    // The text after "unreadable-" is not fixed, so the folder is scanned for the prefixes instead
    // of testing for two exact paths.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("slot-2.plist.unreadable-") ||
            name.starts_with("slot-3.plist.unreadable-"))
            ++aside;
    }
    EXPECT_EQ(aside, 2);
    // Index 3 is slot-4.plist, the sound file, which must stay in place.
    EXPECT_TRUE(std::filesystem::exists(stateFile(folder.path(), 3)));
}
