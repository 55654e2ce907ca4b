/*
 * Runs an NsmSession over a fake link, with a real TessiroManager built on the fixture's simulated
 * parts. The constructor announces the session and delivers the welcome, so each test starts out
 * waiting for an open. The open makes the session call makeHost, which stores the manager in the
 * fixture. Tests then change that host or deliver requests, and look at the messages, the files
 * and the preferences.
 */
#include "host/NsmSession.h"
#include "host/StateFiles.h"
#include "unit/session/FakeSessionLink.h"
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Paths = std::vector<std::string>;

class NsmSessionTest : public HostFixture {
protected:
    NsmSessionTest() {
        NsmClient::Options options;
        options.optionalGui = true;
        NsmSession::Hooks hooks;
        // The fixture owns the host and the session gets only a reference. The file locations and
        // name are recorded first, so a test can check what the session chose.
        hooks.makeHost = [this](const FileLocations& files,
                                const std::string& name) -> TessiroManager& {
            madeWith.push_back({files, name});
            host = std::make_unique<TessiroManager>(Platform{
                loop, clock, prefs, audio, midi, *pluginHost, dialogs, desktop, files.stateFolder,
                [this](int s) { exitStatus = s; }, &process, files.recordingsFolder});
            return *host;
        };
        hooks.showGui = [this](bool show) {
            shows.push_back(show);
            // Plays the part of a window that obeys at once. Reporting back through guiShown() is
            // what puts gui_is_hidden on the link after a hide request.
            session->guiShown(show);
        };
        session = std::make_unique<NsmSession>(link, loop, options, hooks);
        session->announce();
        link.deliver("/reply", {std::string("/nsm/server/announce"), std::string("Welcome"),
                                std::string("fake-nsm"), std::string(":")});
    }
    ~NsmSessionTest() override {
        // The session goes first because it still refers to the host that the fixture owns.
        session.reset();
        host.reset();
    }
    void openSession() {
        link.deliver("/nsm/client/open", {(sessionDir / "Tessiro.nXYZ").string(),
                                          std::string("Tessiro"), std::string("nXYZ")});
        // Work queued by the open runs before the paths are discarded, so later checks see only
        // what the test causes.
        loop.runPending();
        link.takePaths();
    }

    TempFolder sessionDir;
    FakeSessionLink link;
    std::unique_ptr<NsmSession> session;
    std::vector<std::pair<FileLocations, std::string>> madeWith;
    std::vector<bool> shows;
};

} // namespace

TEST_F(NsmSessionTest, anOpenMakesTheHostInTheSessionFolderUnderTheClientIdAndStartsIt) {
    EXPECT_EQ(session->host(), nullptr);
    openSession();
    ASSERT_EQ(madeWith.size(), 1u);
    const auto folder = sessionDir / "Tessiro.nXYZ";
    EXPECT_EQ(madeWith[0].first.stateFolder, folder);
    EXPECT_EQ(madeWith[0].first.preferencesFile, folder / "preferences.json");
    EXPECT_EQ(madeWith[0].first.recordingsFolder, folder / "Recordings");
    EXPECT_EQ(madeWith[0].second, "nXYZ");
    ASSERT_EQ(session->host(), host.get());
    EXPECT_TRUE(host->isRunning.get());
    EXPECT_TRUE(shows.empty()); // hidden unless the session kept it shown
}

TEST_F(NsmSessionTest, aChangeOfSoundIsDirtyUntilSavedAndTheSaveLandsInTheSession) {
    openSession();
    host->slot(2).setPluginID(idOf(piano));
    // The change of plugin is reported once the loop has run its pending work.
    loop.runPending();
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/client/is_dirty"}));
    host->slot(2).setGainDb(-3); // already dirty: nothing more to say
    EXPECT_TRUE(link.takePaths().empty());

    link.deliver("/nsm/client/save", {});
    EXPECT_EQ(link.takePaths(), (Paths{"/reply", "/nsm/client/is_clean"}));
    EXPECT_TRUE(readStateFile(sessionDir / "Tessiro.nXYZ", 2).has_value());
    // The fixture's general folder gets no slot file, since the state belongs in the session
    // folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "slot-3.plist"));
    EXPECT_TRUE(prefs.contains("slots"));
    EXPECT_FALSE(prefs.boolean(NsmSession::guiShownKey));
}

TEST_F(NsmSessionTest, theWindowShownAtSaveIsShownAgainWhenTheSessionOpens) {
    // Must be set before the open, which is when the session reads it to decide whether to show
    // the window.
    prefs.setBool(NsmSession::guiShownKey, true);
    openSession();
    EXPECT_EQ(shows, (std::vector<bool>{true}));
    link.deliver("/nsm/client/hide_optional_gui", {});
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/client/gui_is_hidden"}));
    link.deliver("/nsm/client/save", {});
    EXPECT_FALSE(prefs.boolean(NsmSession::guiShownKey));
}
