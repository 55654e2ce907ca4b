// tessiro --headless on the test's JACK server, without any display.
#include "integration/session/SessionProcessFixture.h"
#include "integration/support/JackTestClient.h"

#include <jack/jack.h>

#include <cmath>
#include <csignal>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class Headless : public SessionProcessFixture {
protected:
    // Full name of Tessiro's first master output ("Tessiro:out_1" unless the name was taken).
    std::string tessiroOutput(JackTestClient& client) {
        // The pattern also accepts a suffix, as in "Tessiro-01:out_1". The name is copied before
        // the array is freed, and no match gives an empty string.
        const char** ports = jack_get_ports(client.handle(), "^Tessiro[^:]*:out_1$", nullptr, 0);
        std::string name = ports && ports[0] ? ports[0] : "";
        jack_free(ports);
        return name;
    }
};

// Root mean square: 0.3 and -0.4 give a sum of 0.25, a mean of 0.125 and a result of about 0.354.
// No samples give 0 instead of a division by zero.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

TEST_F(Headless, playsANoteRecallsTheSetupAndSavesOnSigterm) {
    ASSERT_TRUE(jack.ok());
    // Index 1 is the setup that "--setup 2" recalls: the index counts from 0, the option from 1.
    // It has to be on disk before the launch.
    writeSynthSetup(dir / "data" / "Tessiro", 1);
    auto app = launch({"--headless", "--setup", "2"});
    ASSERT_TRUE(app->waitForOutput("Slot 1: Tessiro: Test Synth")) << app->output();

    JackTestClient keys(JackTestClient::uniqueName("headless-keys"));
    ASSERT_TRUE(keys.isOpen());
    keys.addMidiOutput("keys");
    keys.addAudioInput("in");
    ASSERT_TRUE(keys.activate());
    const std::string out = tessiroOutput(keys);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(jack_connect(keys.handle(), out.c_str(), keys.portName("in").c_str()), 0);
    // Tessiro takes every MIDI source as it appears.
    ASSERT_TRUE(waitUntil([&] { return !keys.connections("keys").empty(); })) << app->output();

    keys.restartRecording();
    // A note-on for the A above middle C at velocity 110. No note-off follows, so the note is
    // still held while the sound is measured.
    ASSERT_GE(keys.sendMidi({{0, 0, {0x90, 69, 110}}}).frameTime, 0);
    // 24000 frames are half a second at 48 kHz.
    ASSERT_TRUE(waitUntil([&] { return keys.recordedFrames() >= 48000 / 2; }));
    EXPECT_GT(rms(keys.recorded(0)), 0.01) << "no sound from the note";

    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(), 0);
    // Looked for only after the exit, when the program can no longer be in the middle of saving.
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "Tessiro" / "slot-1.plist"));
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "Tessiro" / "preferences.json"));
}

TEST_F(Headless, answersHelpVersionAndBadOptionsWithoutADisplay) {
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* text;
    };
    // An empty text is found in any output, so the cases with status 2 rest on the status and the
    // message on standard error. Setup 11 is one past the ten places.
    for (const Case& c : {Case{{"--help"}, 0, "--headless"}, Case{{"--version"}, 0, "tessiro "},
                          Case{{"--headless", "--nope"}, 2, ""}, Case{{"--setup", "11"}, 2, ""},
                          Case{{"--setup"}, 2, ""}}) {
        auto app = launch(c.options);
        EXPECT_EQ(app->waitForExit(), c.status) << c.options.back();
        EXPECT_NE(app->output().find(c.text), std::string::npos) << c.options.back();
        if (c.status == 2) {
            EXPECT_NE(app->errors().find("tessiro: "), std::string::npos);
        }
    }
}
