/*
 * Exercises saving, loading, renaming and deleting setups through the host, and checks the slots,
 * the status text, the dialogs, the preferences and the files on disk against each other. Answers
 * to dialogs are queued before the operation that asks for them, and the dialogs record what was
 * asked. Files that a running host should know by name are followed by publishing
 * loadSetupNames(), unless they were written before make(). Several tests put a broken or blocked
 * file in the way to check that a failure leaves the rest as it was.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "support/ReadOnlyFolder.h"
#include "unit/support/HostFixture.h"
#include "util/AtomicFile.h"
#include "util/Base64.h"
#include "util/PlistCodec.h"

#include <filesystem>
#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class SetupOperationsTest : public HostFixture {
protected:
    // Builds the setup in memory only. The caller either writes it to a place or encodes it and
    // edits the text first.
    SetupFile setupWith(std::string name,
                        std::vector<std::pair<SlotConfig, std::optional<PlistDictionary>>> slots) {
        SetupFile f{std::move(name), {}};
        for (auto& [c, s] : slots)
            f.slots.push_back({c, s});
        return f;
    }
    // The channel is stored as given, so a test can also pass 0, which must survive loading
    // unchanged.
    SlotConfig pianoOn(int channel, float gain = 0) {
        SlotConfig c;
        c.pluginID = idOf(piano);
        c.channel = channel;
        c.gainDb = gain;
        return c;
    }
};

} // namespace

TEST_F(SetupOperationsTest, clickingAnEmptyPlaceOnlySelectsItAndSaveProposesTheDefaultName) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    // Index 4 is the fifth place, hence "Setup 5" in the texts below. Nothing is saved there, so
    // the click must leave the piano in slot 1 alone.
    h.clickSetup(4);
    EXPECT_EQ(h.selectedSetup.get(), 4);
    EXPECT_EQ(h.slot(0).pluginID.get(), idOf(piano));

    dialogs.nameAnswers.push_back(std::nullopt); // cancel
    h.saveSelectedSetup();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].message, "Save setup 5");
    EXPECT_EQ(dialogs.asked[0].informative,
              "Saves the current instruments, channels, levels and plug-in sounds.");
    EXPECT_EQ(dialogs.asked[0].proposed, "Setup 5");
    EXPECT_EQ(dialogs.asked[0].buttons, (std::vector<std::string>{"Save", "Cancel"}));
    // Cancelling must leave neither a file nor a published name behind.
    EXPECT_FALSE(std::filesystem::exists(setupFile(dir.path(), 4)));
    EXPECT_FALSE(h.setupNames.get()[4]);
}

TEST_F(SetupOperationsTest, namesLoseUnicodeSpacesAndLineBreaksAtBothEnds) {
    struct Case {
        const char* answer;
        const char* saved;
    };
    // Each answer is paired with the name expected after trimming. Spaces inside a name stay, even
    // no-break ones, and an answer with nothing but spaces falls back to the proposed name.
    const Case cases[] = {
        {"\u00A0\u00A0", "Setup 1"},                    // two no-break spaces: the default name
        {"\u2003Gig\u3000", "Gig"},                     // em space, ideographic space
        {"\u2028\u0085Gig night\u202F\t", "Gig night"}, // line separator, NEL, narrow no-break
        {"\u00A0Zażółć\u00A0gęślą\u205F", "Zażółć\u00A0gęślą"}, // only the ends are trimmed
    };
    auto& h = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs.nameAnswers.push_back(c.answer);
        h.saveSelectedSetup();
        EXPECT_EQ(h.setupNames.get()[0], c.saved);
        // Both the file and the published name are cleared so that each pass starts from an
        // unnamed place. Otherwise a blank answer would keep the previous name instead of giving
        // "Setup 1".
        std::filesystem::remove(setupFile(dir.path(), 0));
        auto names = h.setupNames.get();
        names[0].reset();
        h.setupNames.set(names);
    }
}

TEST_F(SetupOperationsTest, savingOverANamedPlaceShowsTheReplaceTextAndBlankSavesTheDefault) {
    auto& h = make();
    dialogs.nameAnswers.push_back("  Gig  ");
    h.saveSelectedSetup();
    EXPECT_EQ(h.setupNames.get()[0], "Gig");
    EXPECT_EQ(h.activeSetup.get(), 0);
    EXPECT_EQ(prefs.integer("activeSetup"), 0);
    EXPECT_EQ(h.statusMessage.get(), "Saved setup 1: Gig");

    // A blank answer takes the proposed name, and for a named place that is its present name. The
    // result is "Gig" again, not "Setup 1".
    dialogs.nameAnswers.push_back("   \n");
    h.saveSelectedSetup();
    EXPECT_EQ(dialogs.asked[1].informative, "This will replace the saved setup “Gig”.");
    EXPECT_EQ(dialogs.asked[1].proposed, "Gig");
    EXPECT_EQ(h.setupNames.get()[0], "Gig");

    // The language switch is not tied to this test's objects, so it is put back straight after the
    // save to keep later texts in English.
    Lang::setPolishForTesting(true);
    dialogs.nameAnswers.push_back(std::nullopt);
    h.saveSelectedSetup();
    Lang::setPolishForTesting(false);
    EXPECT_EQ(dialogs.asked[2].informative, "Zastąpi zapisany zestaw „Gig”.");
}

TEST_F(SetupOperationsTest, loadingWhileStoppedSetsEverySlotAndAsksToStart) {
    auto& h = make();
    // The three slots cover a plug-in with a sound, a plug-in without one, and an empty
    // configuration.
    ASSERT_TRUE(writeSetup(dir.path(), 2,
                           setupWith("Trio", {{pianoOn(1, -3.5f), PlistDictionary{{"level", 0.1}}},
                                              {pianoOn(0), std::nullopt},
                                              {SlotConfig{}, std::nullopt}})));
    // Slot 7 is filled beforehand and lies beyond the three slots in the file, so the load has to
    // clear it.
    h.slot(6).setPluginID(idOf(organ));
    h.setupNames.set(loadSetupNames(dir.path()));
    h.clickSetup(2);
    EXPECT_EQ(h.statusMessage.get(), "Setup 3: Trio – click Start");
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::idle());
    EXPECT_EQ(h.slot(0).gainDb.get(), -3.5f);
    EXPECT_EQ(h.slot(1).channel.get(), 0);
    EXPECT_EQ(h.slot(2).status.get(), SlotStatus::empty());
    // Slots the file does not mention return to no plug-in and their own channel: index 3 gets
    // channel 4, index 7 channel 8.
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(h.slot(i).pluginID.get(), "") << i;
        EXPECT_EQ(h.slot(i).channel.get(), i + 1) << i;
    }
    // With the engine stopped, the load only records what to play; instances come with the start.
    EXPECT_EQ(plugins.instantiationCount(), 0u);
    EXPECT_EQ(h.activeSetup.get(), 2);
    EXPECT_FALSE(h.setupModified.get()); // the load itself does not mark it
    // The sound from the setup is already on disk as the slot's kept state before any instance
    // exists to receive it.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "slot-1.plist"));

    // Start loads each plug-in with the setup's sound.
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.1);

    // A later level change marks it.
    h.slot(4).setGainDb(-1);
    EXPECT_TRUE(h.setupModified.get());
}

TEST_F(SetupOperationsTest, theSamePluginInTheSameSlotOnlyChangesItsSoundWithoutANewInstance) {
    auto& h = make();
    ASSERT_TRUE(writeSetup(dir.path(), 0,
                           setupWith("Soft", {{pianoOn(1), PlistDictionary{{"level", 0.1}}},
                                              {pianoOn(2), std::nullopt}})));
    ASSERT_TRUE(writeSetup(dir.path(), 1,
                           setupWith("Loud", {{pianoOn(1), PlistDictionary{{"level", 0.9}}},
                                              {pianoOn(2), std::nullopt}})));
    h.setupNames.set(loadSetupNames(dir.path()));
    h.clickSetup(0);
    startAndLoad();
    // The count and both pointers are taken before the recall: an equal count shows nothing was
    // made, and equal pointers show the slots kept their instances.
    auto instances = plugins.instantiationCount();
    auto* first = sineIn(0);
    auto* second = sineIn(1);

    h.clickSetup(1);
    loop.runPending();
    EXPECT_EQ(plugins.instantiationCount(), instances);
    EXPECT_EQ(sineIn(0), first);
    EXPECT_EQ(sineIn(1), second);
    // The level is read through the old pointer, so the change from 0.1 to 0.9 must have reached
    // the running instance itself.
    EXPECT_DOUBLE_EQ(first->level(), 0.9);
    EXPECT_EQ(h.statusMessage.get(), "Setup 2: Loud");

    // A slot whose plug-in differs is reloaded.
    SlotConfig organ1 = pianoOn(1);
    organ1.pluginID = idOf(organ);
    ASSERT_TRUE(writeSetup(dir.path(), 2, setupWith("Organ", {{organ1, std::nullopt}})));
    h.setupNames.set(loadSetupNames(dir.path()));
    h.clickSetup(2);
    loop.runPending();
    EXPECT_EQ(h.slot(0).loadedName.get(), "Acme: Organ");
    // The organ setup has one slot, so the piano in the second must go.
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::empty());
}

TEST_F(SetupOperationsTest, anUnreadableSetupIsReportedAndChangesNothing) {
    auto& h = make();
    std::filesystem::create_directories(setupFolder(dir.path()));
    // This is well-formed JSON whose only slot has an empty configuration, so it is the content
    // that gets refused, not the syntax.
    std::ofstream(setupFile(dir.path(), 5)) << "{\"name\":\"x\",\"slots\":[{\"config\":{}}]}";
    h.slot(0).setPluginID(idOf(piano));
    // The load is called directly because the names were not published again after the file was
    // written.
    h.loadSetup(5);
    EXPECT_EQ(h.statusMessage.get(), "Couldn't read setup 6");
    EXPECT_EQ(h.slot(0).pluginID.get(), idOf(piano));
    EXPECT_FALSE(h.activeSetup.get());
}

TEST_F(SetupOperationsTest, renamingKeepsTheMarkAndDeletingTheActiveSetupClearsIt) {
    auto& h = make();
    dialogs.nameAnswers.push_back("First");
    h.saveSelectedSetup();
    // Saving made the setup active, so this level change marks it as modified. Renaming stores no
    // slot values, which is why the mark must outlast it.
    h.slot(0).setGainDb(-2);
    ASSERT_TRUE(h.setupModified.get());

    dialogs.nameAnswers.push_back("Renamed");
    h.renameSelectedSetup();
    EXPECT_EQ(h.setupNames.get()[0], "Renamed");
    EXPECT_TRUE(h.setupModified.get());
    EXPECT_EQ(readSetup(dir.path(), 0)->name, "Renamed");

    // Alert answers are button indexes in the order shown: 0 is Delete and 1 is Cancel.
    dialogs.alertAnswers.push_back(1); // Cancel
    h.clearSelectedSetup();
    EXPECT_TRUE(h.setupNames.get()[0]);
    EXPECT_EQ(dialogs.asked.back().message, "Delete setup 1 “Renamed”?");
    EXPECT_EQ(dialogs.asked.back().buttons, (std::vector<std::string>{"Delete", "Cancel"}));

    dialogs.alertAnswers.push_back(0);
    h.clearSelectedSetup();
    EXPECT_FALSE(h.setupNames.get()[0]);
    EXPECT_FALSE(h.activeSetup.get());
    EXPECT_FALSE(h.setupModified.get());
    // The key itself has to be gone; a stored number would still name some place as active.
    EXPECT_FALSE(prefs.contains("activeSetup"));
    EXPECT_FALSE(std::filesystem::exists(setupFile(dir.path(), 0)));
}

TEST_F(SetupOperationsTest, renamingKeepsEveryStateByteForByteEvenOnesThisProgramCannotDecode) {
    auto& h = make();
    // Two placeholders, replaced in the file's text by a state whose top level is an array (no
    // dictionary to decode) and by an XML property list (which decodes, but is not binary).
    SetupFile setup = setupWith("Before", {{pianoOn(1), PlistDictionary{{"p", std::int64_t(1)}}},
                                           {pianoOn(2), PlistDictionary{{"q", std::int64_t(2)}}}});
    std::string text = encodeSetupFile(setup);
    // Finds a placeholder by its base64 text and puts other text in its place. This works because
    // encoding the same dictionary again gives the same bytes, and the different keys "p" and "q"
    // keep the two apart. A failed assertion leaves only the lambda.
    auto replace = [&](const PlistDictionary& placeholder, const std::string& raw) {
        std::string encoded = base64Encode(*encodeBinaryPlist(placeholder));
        auto at = text.find(encoded);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, encoded.size(), raw);
    };
    // A valid binary property list, but with an array on top, so it cannot be read as a
    // dictionary.
    auto arrayState = encodeBinaryPlist(PlistValue(PlistArray{PlistValue(std::int64_t(7))}));
    ASSERT_TRUE(arrayState);
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>sound</key><string>warm</string></dict></plist>\n";
    replace(PlistDictionary{{"p", std::int64_t(1)}}, base64Encode(*arrayState));
    replace(PlistDictionary{{"q", std::int64_t(2)}}, base64Encode(Bytes(xml.begin(), xml.end())));
    std::filesystem::create_directories(setupFolder(dir.path()));
    ASSERT_TRUE(writeFileAtomically(setupFile(dir.path(), 0), text));
    h.clickSetup(0);

    dialogs.nameAnswers.push_back("After");
    h.renameSelectedSetup();
    auto bytes = readWholeFile(setupFile(dir.path(), 0));
    ASSERT_TRUE(bytes);
    // Only the name may differ: the six characters of "Before" become "After", and every other
    // byte, both odd states included, must match the text written above.
    std::string expected = text;
    expected.replace(expected.find("Before"), 6, "After");
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
}

TEST_F(SetupOperationsTest, deletingAnotherSetupLeavesTheActiveOneAlone) {
    auto& h = make();
    // Answers are used in order: "A" for the first place, "B" for the second. Saving the second
    // makes it active.
    dialogs.nameAnswers = {"A", "B"};
    h.saveSelectedSetup();
    h.clickSetup(1);
    h.saveSelectedSetup();
    // Selects the first place without recalling it, so the second is still active when the first
    // is deleted.
    h.selectedSetup.set(0);
    h.clearSelectedSetup();
    EXPECT_EQ(h.activeSetup.get(), 1);
}

TEST_F(SetupOperationsTest, aFailedSaveReportsTheErrorAndChangesNoName) {
    auto& h = make();
    // A file where the folder should be.
    std::ofstream(dir.path() / "Zestawy") << "in the way";
    dialogs.nameAnswers.push_back("Lost");
    h.saveSelectedSetup();
    // Searching backwards from position 0 makes this a prefix test; the rest of the message, which
    // gives the cause, is left open.
    EXPECT_EQ(h.statusMessage.get().rfind("Couldn't save the setup: ", 0), 0u);
    EXPECT_FALSE(h.setupNames.get()[0]);
    EXPECT_FALSE(h.activeSetup.get());
}

TEST_F(SetupOperationsTest, savedFilesCarryTheRunningSoundAndReadBack) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(0).setSourceUID(keyboardSourceUID);
    startAndLoad();
    // The level is changed on the instance itself, so the running plug-in is the only source from
    // which the save can learn 0.42.
    sineIn(0)->setLevel(0.42);
    dialogs.nameAnswers.push_back("Keys");
    h.saveSelectedSetup();
    auto file = readSetup(dir.path(), 0);
    ASSERT_TRUE(file);
    // Every slot is written, the seven empty ones too.
    ASSERT_EQ(file->slots.size(), 8u);
    EXPECT_EQ(file->slots[0].config.sourceUID, keyboardSourceUID);
    ASSERT_TRUE(file->slots[0].state);
    EXPECT_EQ(*file->slots[0].state->at("level").get<double>(), 0.42);
    // Saving does not change the slot's kept sound.
    EXPECT_FALSE(h.slot(0).savedState());
    // The file is in the canonical form: decoding and encoding again gives the same bytes.
    auto bytes = readWholeFile(setupFile(dir.path(), 0));
    ASSERT_TRUE(bytes);
    std::string text(bytes->begin(), bytes->end());
    EXPECT_EQ(encodeSetupFile(*decodeSetupFile(text)), text);
    // The canonical form has no spaces between members, and nothing in this setup contains one.
    EXPECT_EQ(text.find(' '), std::string::npos);
}

TEST_F(SetupOperationsTest, aSetupWrittenByHandLoadsWithEitherSlashAndAnyMemberOrder) {
    // Find a state whose base64 text holds a "/".
    std::string base64;
    PlistDictionary state;
    // Tries slightly different levels until the encoded bytes happen to give a "/". The assertion
    // below stops the test if 200 tries find none, since the escaping would then go untested.
    for (int i = 0; i < 200 && base64.find('/') == std::string::npos; ++i) {
        state = PlistDictionary{{"level", 0.001 * i}, {"tuning", 0.0}};
        base64 = base64Encode(*encodeBinaryPlist(PlistValue(state)));
    }
    ASSERT_NE(base64.find('/'), std::string::npos);
    std::string escaped;
    // JSON allows a slash to be written plain or with a backslash before it, so "a/b" becomes
    // "a\/b". Both forms have to decode to the same state.
    for (char c : base64)
        escaped += c == '/' ? std::string("\\/") : std::string(1, c);

    std::string piano1 = idOf(piano);
    // The first slot uses the escaped text, puts its state before its configuration and carries an
    // unknown member, "extra". The second uses the plain text and a negative source number, which
    // is expected back as the keyboard's.
    std::string json = "{ \"slots\": [\n"
                       "  {\"state\": \"" +
                       escaped +
                       "\", \"config\": {\"muted\": false, \"gainDb\": -3.5,"
                       " \"channel\": 1, \"pluginID\": \"" +
                       piano1 +
                       "\", \"extra\": [1, 2]}},\n"
                       "  {\"config\": {\"channel\": 2, \"pluginID\": \"" +
                       piano1 +
                       "\","
                       " \"gainDb\": 0, \"muted\": true, \"sourceUID\": -2147483648},"
                       " \"state\": \"" +
                       base64 +
                       "\"}\n"
                       "], \"name\": \"By hand\" }\n";
    std::filesystem::create_directories(setupFolder(dir.path()));
    std::ofstream(setupFile(dir.path(), 7)) << json;

    // The host is made after the file is written, so it finds the name by itself and no names need
    // publishing.
    auto& h = make();
    EXPECT_EQ(h.setupNames.get()[7], "By hand");
    h.clickSetup(7);
    EXPECT_EQ(h.statusMessage.get(), "Setup 8: By hand – click Start");
    EXPECT_EQ(h.slot(0).savedState(), state);
    EXPECT_EQ(h.slot(1).savedState(), state);
    EXPECT_TRUE(h.slot(1).muted.get());
    EXPECT_EQ(h.slot(1).sourceUID.get(), keyboardSourceUID);
    EXPECT_EQ(h.slot(0).gainDb.get(), -3.5f);
}

TEST_F(SetupOperationsTest, aDamagedPlaceSaysSoAndSavingOverItKeepsTheDamagedFileAside) {
    // The text breaks off in the middle of a slot, as in a file that was only partly written.
    const std::string damaged = R"({"name":"Gig","slots":[{"config":{"pluginID":)";
    std::filesystem::create_directories(setupFolder(dir.path()));
    ASSERT_TRUE(writeFileAtomically(setupFile(dir.path(), 2), damaged));
    auto& h = make();
    EXPECT_FALSE(h.setupNames.get()[2]);
    ASSERT_TRUE(h.setupDamage.get()[2]);
    EXPECT_EQ(*h.setupDamage.get()[2], "The setup file is damaged and cannot be read.");
    // The next place has no file at all: empty is not the same as damaged.
    EXPECT_FALSE(h.setupDamage.get()[3]);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("zestaw-03.json") != std::string::npos;
    }));

    h.clickSetup(2);
    EXPECT_EQ(h.statusMessage.get(), "Couldn't read setup 3");
    // No name was queued here, and the place ends up with its default name, "Setup 3". The failed
    // click still selected the place, so the save goes there.
    h.saveSelectedSetup();
    EXPECT_EQ(h.setupNames.get()[2], "Setup 3");
    EXPECT_FALSE(h.setupDamage.get()[2]);
    EXPECT_TRUE(readSetup(dir.path(), 2));

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(setupFolder(dir.path()))) {
        // Only the start of the name is compared, because the part after the last hyphen is not
        // fixed here.
        if (entry.path().filename().string().starts_with("zestaw-03.json.unreadable-"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    auto kept = readWholeFile(aside[0]);
    ASSERT_TRUE(kept);
    // The damaged text must survive unchanged under the new name, so that saving over the place
    // loses nothing.
    EXPECT_EQ(std::string(kept->begin(), kept->end()), damaged);
}

TEST_F(SetupOperationsTest,
       renameAndDeleteInAReadOnlyFolderSayTheyFailedAndLeaveTheButtonsAsTheDiskIs) {
    ASSERT_TRUE(writeSetup(dir.path(), 0, {"Old", {}}));
    // Stored before make(), so the host comes up with the first setup already active.
    prefs.setInt("activeSetup", 0);
    auto& h = make();
    ASSERT_EQ(h.activeSetup.get(), 0);
    {
        // The block limits how long the folder stays in the guard's hands; the last check reads
        // the file after it has ended.
        ReadOnlyFolder readOnly(setupFolder(dir.path()));
        // Without a folder that really refuses writes, rename and delete would succeed and the
        // checks below would mean nothing.
        if (!readOnly.works()) GTEST_SKIP() << "this file system cannot make a folder read-only";

        dialogs.nameAnswers.push_back("New");
        h.renameSelectedSetup();
        EXPECT_EQ(h.statusMessage.get().rfind("Couldn't rename the setup: ", 0), 0u)
            << h.statusMessage.get();
        EXPECT_EQ(h.setupNames.get()[0], "Old");

        // Delete is confirmed, so the failure comes from the disk and not from a cancelled dialog.
        // The name, the active mark and the stored preference must all stay.
        dialogs.alertAnswers.push_back(0);
        h.clearSelectedSetup();
        EXPECT_EQ(h.statusMessage.get().rfind("Couldn't delete the setup: ", 0), 0u)
            << h.statusMessage.get();
        EXPECT_EQ(h.setupNames.get()[0], "Old");
        EXPECT_EQ(h.activeSetup.get(), 0);
        EXPECT_EQ(prefs.integer("activeSetup"), 0);

        Lang::setPolishForTesting(true);
        dialogs.alertAnswers.push_back(0);
        h.clearSelectedSetup();
        Lang::setPolishForTesting(false);
        EXPECT_EQ(h.statusMessage.get().rfind("Nie udało się usunąć zestawu: ", 0), 0u);
    }
    EXPECT_EQ(readSetup(dir.path(), 0)->name, "Old");
}
