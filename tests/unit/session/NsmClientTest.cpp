/*
 * Drives one client through a fake link and a simulated clock, then checks both the messages it
 * sends and the handler calls it makes. The fixture builds the client in its constructor. From
 * there announced() takes it through the handshake, open() delivers an open request, and a test
 * reads the result from link.sent, takePaths() or lastAnswer(). The handlers write into fixture
 * fields and look up openFailure and saveFailure at each call, so a test can change the outcome
 * partway through.
 */
#include "session/NsmClient.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimMainLoop.h"
#include "support/TempFolder.h"
#include "unit/session/FakeSessionLink.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Paths = std::vector<std::string>;

// The client is declared after the clock, loop, link and folder, so it is destroyed before the
// things it was built to work with.
class Nsm : public ::testing::Test {
protected:
    Nsm() { makeClient(true); }

    // Replaces the client but leaves link and the recording fields as they were. A test that
    // builds a second client therefore clears unavailable itself before counting again.
    void makeClient(bool optionalGui) {
        // The old client must be gone first. Otherwise make_unique would construct the new one
        // while the old one still shared the same link and loop.
        client.reset();
        NsmClient::Options options;
        options.executable = "/usr/bin/tessiro";
        options.pid = 4242;
        options.optionalGui = optionalGui;
        NsmClient::Handler handler;
        // An empty optional means success and a text means failure. The request is recorded before
        // the result is returned, so opened also grows for an open that then fails.
        handler.open = [this](const NsmOpen& s) -> std::optional<std::string> {
            opened.push_back(s);
            return openFailure;
        };
        handler.save = [this]() -> std::optional<std::string> {
            ++saves;
            return saveFailure;
        };
        handler.showGui = [this](bool show) { guiRequests.push_back(show); };
        handler.unavailable = [this](const std::string& why) { unavailable.push_back(why); };
        client = std::make_unique<NsmClient>(link, loop, options, handler);
    }

    // Completes the handshake and discards its paths, so the next takePaths() starts with what the
    // test itself causes. The messages stay in link.sent, where index 0 is still the announce if
    // this was the first one.
    void announced() {
        client->announce();
        link.deliver("/reply", {std::string("/nsm/server/announce"), std::string("Welcome"),
                                std::string("fake-nsm"), std::string(":server-control:")});
        link.takePaths();
    }
    void open(const std::filesystem::path& path, const std::string& id = "nTEST") {
        link.deliver("/nsm/client/open", {path.string(), std::string("Tessiro"), id});
    }
    // The last /error's request and code, or the last /reply's request.
    std::pair<std::string, std::int32_t> lastAnswer() const {
        // Only the very last message is looked at. A first successful open sends is_clean after
        // its reply, so this helper suits errors and replies that nothing follows.
        const OscMessage& m = link.last();
        std::string request = std::get<std::string>(m.arguments.at(0));
        if (m.path == "/error") return {request, std::get<std::int32_t>(m.arguments.at(1))};
        // Any path other than these two fails the test here, but a pair is still returned and the
        // caller's own comparison runs as well.
        EXPECT_EQ(m.path, "/reply");
        return {request, 0};
    }

    SimClock clock;
    SimMainLoop loop{clock};
    FakeSessionLink link;
    TempFolder dir;
    std::unique_ptr<NsmClient> client;
    std::vector<NsmOpen> opened;
    std::optional<std::string> openFailure;
    int saves = 0;
    std::optional<std::string> saveFailure;
    std::vector<bool> guiRequests;
    std::vector<std::string> unavailable;
};

} // namespace

TEST_F(Nsm, announcesItselfWithItsCapabilitiesAndWaitsHiddenForOpen) {
    client->announce();
    ASSERT_EQ(link.sent.size(), 1u);
    const OscMessage& a = link.sent[0];
    EXPECT_EQ(a.path, "/nsm/server/announce");
    // Arguments are compared by type as well as value, so the texts must be strings and the last
    // three integers. The capabilities include optional-gui because the fixture's options ask for
    // it, and 4242 is the pid from those options.
    std::vector<OscArgument> expected = {std::string("Tessiro"),
                                         std::string(":dirty:optional-gui:"),
                                         std::string("/usr/bin/tessiro"),
                                         1,
                                         1,
                                         4242};
    EXPECT_EQ(a.arguments, expected);
    EXPECT_EQ(client->state(), NsmClient::State::announcing);

    link.deliver("/reply", {std::string("/nsm/server/announce"), std::string("Welcome"),
                            std::string("fake-nsm"), std::string(":server-control:")});
    EXPECT_EQ(client->state(), NsmClient::State::waitingForOpen);
    // The hidden report goes out once the welcome arrives, without any call to setGuiShown().
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/server/announce", "/nsm/client/gui_is_hidden"}));
    // No answer timer is left to fire.
    loop.advance(60);
    EXPECT_TRUE(unavailable.empty());
}

TEST_F(Nsm, withoutAWindowItOffersOnlyTheDirtyState) {
    // Has to come before announced(), because the capabilities are sent with the announce.
    makeClient(false);
    announced();
    EXPECT_EQ(std::get<std::string>(link.sent[0].arguments[1]), ":dirty:");
    open(dir / "session.nTEST");
    EXPECT_EQ(link.takePaths(), (Paths{"/reply", "/nsm/client/is_clean"}));
    // Even with a session open, the request is dropped without a handler call or an answer when
    // the client never offered a window.
    link.deliver("/nsm/client/show_optional_gui", {});
    EXPECT_TRUE(guiRequests.empty());
    EXPECT_TRUE(link.takePaths().empty());
}

TEST_F(Nsm, anOpenMakesTheSessionFolderAndIsAnsweredAfterTheWork) {
    announced();
    // Neither level exists yet, so the client has to create the parent "Gig" along with the
    // session folder.
    const auto folder = dir / "Gig" / "Tessiro.nTEST";
    open(folder);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].folder, folder);
    EXPECT_EQ(opened[0].clientId, "nTEST");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder)); // the write test leaves nothing behind
    EXPECT_EQ(link.takePaths(), (Paths{"/reply", "/nsm/client/is_clean"}));
    // takePaths() does not shorten link.sent. The last two messages are the reply and is_clean, so
    // the reply is second from the end.
    EXPECT_EQ(link.sent[link.sent.size() - 2].arguments[0], OscArgument("/nsm/client/open"));
    EXPECT_EQ(client->state(), NsmClient::State::open);
    EXPECT_EQ(client->session().folder, folder);
}

TEST_F(Nsm, badOpensAreAnsweredWithTheirErrorCodeAndChangeNothing) {
    // A regular file in the path makes creating a folder beneath it fail, which gives the
    // createFailed case below.
    std::ofstream(dir / "a-file") << "x";
    struct Case {
        const char* what;
        std::vector<OscArgument> arguments;
        NsmError code;
    };
    // A valid path, so cases using it can be refused only for their id, their argument types or
    // their argument count.
    const std::string ok = (dir / "s.nTEST").string();
    // Each case spoils one thing. The climbing path is absolute, so it is the ".." that gets it
    // refused, and the long id is 64 characters. Bad paths and ids give badProject, a failure on
    // disk gives createFailed, and malformed arguments give general.
    const std::vector<Case> cases = {
        {"a relative path",
         {std::string("s.nTEST"), std::string("T"), std::string("nTEST")},
         NsmError::badProject},
        {"a path that climbs",
         {(dir / ".." / "elsewhere").string(), std::string("T"), std::string("nTEST")},
         NsmError::badProject},
        {"an empty path",
         {std::string(), std::string("T"), std::string("nTEST")},
         NsmError::badProject},
        {"a client id with a port separator",
         {ok, std::string("T"), std::string("a:b")},
         NsmError::badProject},
        {"a client id with a slash",
         {ok, std::string("T"), std::string("../x")},
         NsmError::badProject},
        {"an empty client id", {ok, std::string("T"), std::string()}, NsmError::badProject},
        {"a client id longer than JACK takes",
         {ok, std::string("T"), std::string(64, 'n')},
         NsmError::badProject},
        {"a folder that cannot be made (under a file)",
         {(dir / "a-file" / "s.nTEST").string(), std::string("T"), std::string("nTEST")},
         NsmError::createFailed},
        {"arguments of the wrong type", {ok, std::string("T"), 7}, NsmError::general},
        {"too few arguments", {ok}, NsmError::general},
    };
    announced();
    for (const Case& c : cases) {
        link.deliver("/nsm/client/open", c.arguments);
        EXPECT_EQ(lastAnswer(),
                  std::make_pair(std::string("/nsm/client/open"), std::int32_t(c.code)))
            << c.what;
        // An error carries the request, the code and then a text, which must not be empty.
        EXPECT_EQ(std::get<std::string>(link.last().arguments.at(2)).empty(), false) << c.what;
    }
    EXPECT_TRUE(opened.empty());
    // Several cases pair this good path with a bad id or bad arguments, so its absence shows they
    // were refused before any folder was made.
    EXPECT_FALSE(std::filesystem::exists(dir / "s.nTEST"));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "elsewhere"));
    EXPECT_EQ(client->state(), NsmClient::State::waitingForOpen);

    // Still waiting: a good open afterwards works.
    open(dir / "s.nTEST");
    EXPECT_EQ(client->state(), NsmClient::State::open);
}

TEST_F(Nsm, onlyTheManagerItselfIsListenedTo) {
    client->announce();
    // The content is a proper welcome. Only the sender, given as the last argument, is wrong, and
    // that alone must keep the client announcing.
    link.deliver("/reply",
                 {std::string("/nsm/server/announce"), std::string("hi"), std::string("evil"),
                  std::string(":")},
                 "127.0.0.1:7001");
    EXPECT_EQ(client->state(), NsmClient::State::announcing);
    // Announces a second time while the first is still unanswered, and this time the welcome comes
    // from the link's default sender.
    announced();
    link.deliver("/nsm/client/open",
                 {(dir / "evil").string(), std::string("T"), std::string("nEVIL")},
                 "10.0.0.9:7000");
    link.deliver("/nsm/client/save", {}, "127.0.0.1:7001");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
    // Strangers do not even get an error back.
    EXPECT_TRUE(link.takePaths().empty());
}

TEST_F(Nsm, saveAnswersAndCleansAndNeedsAnOpenSession) {
    announced();
    link.deliver("/nsm/client/save", {});
    // Without a session the request is still answered, but with an error and without calling the
    // save handler.
    EXPECT_EQ(lastAnswer(), std::make_pair(std::string("/nsm/client/save"),
                                           std::int32_t(NsmError::noSessionOpen)));
    EXPECT_EQ(saves, 0);

    open(dir / "s.nTEST");
    link.takePaths();
    // Only a change is reported, so two calls with the same value give one is_dirty.
    client->setDirty(true);
    client->setDirty(true);
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/client/is_dirty"}));
    link.deliver("/nsm/client/save", {});
    EXPECT_EQ(saves, 1);
    // The client clears the dirty state itself when the handler succeeds, and it sends the reply
    // before is_clean.
    EXPECT_EQ(link.takePaths(), (Paths{"/reply", "/nsm/client/is_clean"}));
    EXPECT_FALSE(client->dirty());

    client->setDirty(true);
    saveFailure = "disk full";
    link.deliver("/nsm/client/save", {});
    // The is_dirty comes from setDirty() above. The failed save adds only the error, with no
    // is_clean, and the state stays dirty so the changes still count as unsaved.
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/client/is_dirty", "/error"}));
    EXPECT_EQ(link.last().arguments[2], OscArgument("disk full"));
    EXPECT_TRUE(client->dirty());
}

TEST_F(Nsm, theWindowIsShownAndHiddenOnRequestAndReportedOnChange) {
    announced();
    // The request is dropped, not kept for later: after the open, guiRequests holds just the two
    // requests made below.
    link.deliver("/nsm/client/show_optional_gui", {});
    EXPECT_TRUE(guiRequests.empty()); // nothing to show before the session is open
    open(dir / "s.nTEST");
    link.takePaths();

    link.deliver("/nsm/client/show_optional_gui", {});
    link.deliver("/nsm/client/hide_optional_gui", {});
    EXPECT_EQ(guiRequests, (std::vector<bool>{true, false}));
    // The handler only records, so nothing has been reported yet. The client speaks when it is
    // told what the window did, and three calls give two messages because the repeated true is no
    // change.
    client->setGuiShown(true);
    client->setGuiShown(true);
    client->setGuiShown(false);
    EXPECT_EQ(link.takePaths(), (Paths{"/nsm/client/gui_is_shown", "/nsm/client/gui_is_hidden"}));
}

TEST_F(Nsm, theSameSessionAgainIsNoChangeAndAnotherIsRefused) {
    announced();
    open(dir / "s.nTEST");
    open(dir / "s.nTEST");
    // The repeated open gets just a reply. If is_clean followed it, as after the first open,
    // lastAnswer() would find that instead.
    EXPECT_EQ(lastAnswer(), std::make_pair(std::string("/nsm/client/open"), 0));
    // A different session is refused with notNow while one is open, before its folder is made.
    open(dir / "other.nOTHER", "nOTHER");
    EXPECT_EQ(lastAnswer(),
              std::make_pair(std::string("/nsm/client/open"), std::int32_t(NsmError::notNow)));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.nOTHER"));
}

TEST_F(Nsm, aHandlerThatCannotOpenTheSessionIsReportedAsAnError) {
    announced();
    openFailure = "no audio server";
    open(dir / "s.nTEST");
    EXPECT_EQ(lastAnswer(),
              std::make_pair(std::string("/nsm/client/open"), std::int32_t(NsmError::general)));
    // The client is left waiting, not unavailable, after the handler's failure.
    EXPECT_EQ(client->state(), NsmClient::State::waitingForOpen);
}

TEST_F(Nsm, aRefusalOrSilenceMeansRunningWithoutASession) {
    client->announce();
    // The text holds an escape sequence and a newline, to show that control characters are removed
    // while the readable words stay.
    link.deliver("/error",
                 {std::string("/nsm/server/announce"), -2, std::string("too old\x1b[2J\n")});
    EXPECT_EQ(client->state(), NsmClient::State::unavailable);
    ASSERT_EQ(unavailable.size(), 1u);
    EXPECT_NE(unavailable[0].find("too old"), std::string::npos);
    // The manager's words reach the terminal without its control characters.
    EXPECT_EQ(unavailable[0].find_first_of("\x1b\n"), std::string::npos);
    // Later messages change nothing.
    open(dir / "s.nTEST");
    EXPECT_TRUE(opened.empty());

    makeClient(true);
    unavailable.clear();
    client->announce();
    // The two steps add up to 5.1 seconds, so the wait for an answer must end after 4.9 and no
    // later than 5.1.
    loop.advance(4.9);
    EXPECT_TRUE(unavailable.empty());
    loop.advance(0.2);
    EXPECT_EQ(unavailable.size(), 1u);
    EXPECT_EQ(client->state(), NsmClient::State::unavailable);

    makeClient(true);
    unavailable.clear();
    // With the link unreachable the handler is called during announce() itself, without the clock
    // moving.
    link.reachable = false;
    client->announce();
    EXPECT_EQ(unavailable.size(), 1u);
}
