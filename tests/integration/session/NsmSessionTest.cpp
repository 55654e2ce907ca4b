// Tessiro under a session manager of our own (real OSC over UDP on the loopback), run as the
// real program on the test's JACK server.
#include "integration/session/SessionProcessFixture.h"

#include <jack/jack.h>

#include <csignal>
#include <fstream>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class NsmSession : public SessionProcessFixture {
protected:
    TessiroProcess::Environment underNsm() { return {{"NSM_URL", nsm.url()}}; }

    // Answers the announce; returns its arguments.
    std::vector<OscArgument> welcome() {
        auto announce = nsm.waitFor("/nsm/server/announce");
        EXPECT_TRUE(announce.has_value());
        if (!announce) return {};
        nsm.send("/reply", {std::string("/nsm/server/announce"), std::string("Welcome"),
                            std::string("fake-nsm"), std::string(":server-control:")});
        return announce->arguments;
    }
    // Sends open and returns the answer (/reply or /error) to it.
    std::optional<OscMessage> open(const std::filesystem::path& path, const std::string& id) {
        nsm.send("/nsm/client/open", {path.string(), std::string("Gig"), id});
        return nsm.waitFor(
            [](const OscMessage& m) {
                return (m.path == "/reply" || m.path == "/error") && !m.arguments.empty() &&
                       m.arguments[0] == OscArgument("/nsm/client/open");
            },
            20);
    }
    bool jackHasPort(const std::string& name) {
        jack_status_t status{};
        jack_client_t* c = jack_client_open("nsm-test-probe", JackNoStartServer, &status);
        if (!c) return false;
        bool found = jack_port_by_name(c, name.c_str()) != nullptr;
        jack_client_close(c);
        return found;
    }

    FakeNsmServer nsm;
    std::filesystem::path session = dir / "Gig" / "Tessiro.nTESS";
};

} // namespace

TEST_F(NsmSession, aSessionOpensSavesReportsItsStateAndComesBackAsSaved) {
    ASSERT_TRUE(jack.ok());
    ASSERT_TRUE(nsm.ok());
    // The session's own setup 2 is what the change of sound recalls.
    writeSynthSetup(session, 1);

    auto app = launch({"--setup", "2"}, underNsm());
    auto announce = welcome();
    ASSERT_EQ(announce.size(), 6u);
    EXPECT_EQ(announce[0], OscArgument("Tessiro"));
    EXPECT_EQ(announce[1], OscArgument(":dirty:optional-gui:"));
    EXPECT_EQ(announce[2], OscArgument(std::string(TESSIRO_BINARY)));
    EXPECT_EQ(announce[3], OscArgument(1));
    EXPECT_EQ(announce[4], OscArgument(1));
    EXPECT_EQ(announce[5], OscArgument(std::int32_t(app->pid())));
    EXPECT_TRUE(nsm.waitFor("/nsm/client/gui_is_hidden"));
    // No JACK client before the open.
    EXPECT_FALSE(jackHasPort("Tessiro:out_1"));

    auto opened = open(session, "nTESS");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path, "/reply");
    EXPECT_TRUE(jackHasPort("nTESS:out_1"));

    // The recalled setup changes the sound: dirty until saved.
    EXPECT_TRUE(nsm.waitFor("/nsm/client/is_dirty"));
    ASSERT_TRUE(app->waitForOutput("Slot 1: Tessiro: Test Synth")) << app->output();
    nsm.send("/nsm/client/save", {});
    auto saved = nsm.waitFor("/reply");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->arguments.at(0), OscArgument("/nsm/client/save"));
    EXPECT_TRUE(nsm.waitFor("/nsm/client/is_clean"));
    EXPECT_TRUE(std::filesystem::exists(session / "preferences.json"));
    EXPECT_TRUE(std::filesystem::exists(session / "slot-1.plist"));
    EXPECT_TRUE(std::filesystem::exists(session / "Zestawy" / "zestaw-02.json"));

    nsm.send("/nsm/client/show_optional_gui", {});
    EXPECT_TRUE(nsm.waitFor("/nsm/client/gui_is_shown"));
    nsm.send("/nsm/client/hide_optional_gui", {});
    EXPECT_TRUE(nsm.waitFor("/nsm/client/gui_is_hidden"));

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(), 0);
    EXPECT_TRUE(xdgUntouched());

    // The same session again, now on a stage box without a window: the sound comes back.
    nsm.forgetClient();
    auto again = launch({"--headless"}, underNsm());
    announce = welcome();
    ASSERT_EQ(announce.size(), 6u);
    EXPECT_EQ(announce[1], OscArgument(":dirty:"));
    opened = open(session, "nTESS");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path, "/reply");
    EXPECT_TRUE(again->waitForOutput("Slot 1: Tessiro: Test Synth")) << again->output();
    again->signal(SIGTERM);
    EXPECT_EQ(again->waitForExit(), 0);
    EXPECT_TRUE(xdgUntouched());
}

TEST_F(NsmSession, anOpenIntoAPlaceThatCannotBeWrittenIsRefusedAndChangesNothing) {
    ASSERT_TRUE(jack.ok());
    std::filesystem::create_directories(dir / "Gig");
    { std::ofstream(dir / "Gig" / "not-a-folder") << "x"; }
    auto app = launch({"--headless"}, underNsm());
    welcome();
    auto refused = open(dir / "Gig" / "not-a-folder" / "Tessiro.nTESS", "nTESS");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->path, "/error");
    EXPECT_EQ(refused->arguments.at(1), OscArgument(std::int32_t(-10)));
    EXPECT_FALSE(jackHasPort("nTESS:out_1"));
    EXPECT_TRUE(xdgUntouched());

    // Still waiting for a session it can use.
    auto opened = open(session, "nTESS");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path, "/reply");
    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(), 0);
}

TEST_F(NsmSession, aBadOrSilentNsmUrlIsOneLineAndTessiroRunsWithoutIt) {
    ASSERT_TRUE(jack.ok());
    // An address where nothing answers: a socket of ours that never replies.
    FakeNsmServer silent;
    struct Case {
        const char* what;
        std::string url;
    };
    for (const Case& c : {Case{"malformed", "not a url"}, Case{"not UDP", "osc.tcp://127.0.0.1:1/"},
                          Case{"silent", silent.url()}}) {
        auto app = launch({"--headless"}, {{"NSM_URL", c.url}});
        EXPECT_TRUE(app->waitForOutput("Running")) << c.what << ": " << app->output();
        const std::string errors = app->errors();
        EXPECT_NE(errors.find("running without session management"), std::string::npos)
            << c.what << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
        app->signal(SIGTERM);
        EXPECT_EQ(app->waitForExit(), 0) << c.what;
        // Without a session the files go where they always go.
        EXPECT_TRUE(std::filesystem::exists(dir / "config" / "Tessiro" / "preferences.json"))
            << c.what;
    }
}
