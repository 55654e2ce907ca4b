#include "host/StateFiles.h"

#include "support/TempFolder.h"
#include "util/AtomicFile.h"
#include "util/PlistCodec.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(StateFiles, slotIdsAreNumberedFromOne) {
    EXPECT_EQ(stateFile("/state", 0), "/state/slot-1.plist");
    EXPECT_EQ(stateFile("/state", 2), "/state/slot-3.plist");
    EXPECT_EQ(stateFile("/state", 7), "/state/slot-8.plist");
}

TEST(StateFiles, aStateIsABinaryPropertyListThatReadsBack) {
    test::TempFolder folder;
    const auto state = folder / "Tessiro";
    const PlistDictionary sound{{"uri", "urn:x"}, {"params", PlistArray{0.5, 1}}};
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
    EXPECT_FALSE(writeStateFile(folder.path(), 0, {{"a", std::string("\xFF")}}));
    EXPECT_EQ(readStateFile(folder.path(), 0), (PlistDictionary{{"a", 1}}));
}

TEST(StateFiles, aFileThatIsNoDictionaryReadsAsNoState) {
    test::TempFolder folder;
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 1), *encodeBinaryPlist(PlistArray{})));
    ASSERT_TRUE(writeFileAtomically(stateFile(folder.path(), 2), std::string("garbage")));
    EXPECT_FALSE(readStateFile(folder.path(), 1));
    EXPECT_FALSE(readStateFile(folder.path(), 2));
    EXPECT_FALSE(readStateFile(folder.path(), 3));
}
