/*
 * Plays the same plug-ins through a bridge process and, where a reference is needed, in the test's
 * own process, then compares sound, state, failure reports and the life of the process. The tests
 * drive instances directly, without a host: they queue notes, render blocks and look at the
 * samples. Tests that need every sample widen the deadline first, while the hang test keeps the
 * default because lateness is its subject. After a crash the instance stays silent until the test
 * itself asks for a restart.
 */
#include "backends/bridge/BridgeInstance.h"
#include "integration/bridge/BridgeTestSupport.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Rewrites the number after the first pset:value that follows the level symbol, then hands the
// whole state back. The key has 10 characters and a space follows it, so the number starts at
// value + 11: in "pset:value 0.5 ;" a level of 0.25 turns 0.5 into 0.250000. A failed ASSERT
// leaves only this helper, not the calling test.
void setLevel(PluginInstance& instance, const std::string& uri, double level) {
    auto state = instance.fullState();
    ASSERT_TRUE(state);
    std::string* text = (*state)[Lv2Instance::stateKey].get<std::string>();
    ASSERT_TRUE(text);
    // The level is the only control port of the test instruments.
    auto at = text->find("lv2:symbol \"level\"");
    ASSERT_NE(at, std::string::npos) << *text;
    auto value = text->find("pset:value", at);
    auto end = text->find_first_of(" ;\n]", text->find_first_not_of(' ', value + 10));
    ASSERT_NE(value, std::string::npos);
    text->replace(value + 11, end - value - 11, std::to_string(level));
    (void)uri;
    instance.setFullState(*state);
}

} // namespace

TEST(BridgeInstance, aBridgedEPianoRendersTheSameSamplesAsTheOneInProcess) {
    auto local = createInstance(ePianoUri);
    auto remote = bridged(ePianoUri);
    ASSERT_TRUE(local && remote);
    remote->setDeadlineShare(patientShare);
    EXPECT_EQ(remote->outputBusCount(), 1);
    EXPECT_TRUE(remote->setOutputFormat(testRate, 2));
    // The instance was created for testRate, so a different rate has to be refused.
    EXPECT_FALSE(remote->setOutputFormat(44100, 2));

    for (PluginInstance* instance :
         {static_cast<PluginInstance*>(local.get()), static_cast<PluginInstance*>(remote.get())}) {
        noteOn(*instance, 60, 100, 10);
        // Frame 300 lies 44 frames into the second block of 256, so an event beyond the first
        // block must also keep its exact place on its way to the other process.
        noteOn(*instance, 64, 90, 300); // in the second cycle
    }
    std::vector<float> localRight, remoteRight;
    std::vector<float> localLeft = renderSeconds(*local, 0.5, 256, &localRight);
    std::vector<float> remoteLeft = renderSeconds(*remote, 0.5, 256, &remoteRight);
    for (PluginInstance* instance :
         {static_cast<PluginInstance*>(local.get()), static_cast<PluginInstance*>(remote.get())}) {
        noteOff(*instance, 60, 100);
    }
    std::vector<float> localTail = renderSeconds(*local, 0.2);
    std::vector<float> remoteTail = renderSeconds(*remote, 0.2);
    // Without this check two silent renderings would pass the comparisons below.
    EXPECT_GT(rms(localLeft, 2400, 24000), 0.01);
    // The vectors are compared without a tolerance: one event shifted by a frame or one dropped
    // block makes them differ.
    EXPECT_EQ(localLeft, remoteLeft);
    EXPECT_EQ(localRight, remoteRight);
    EXPECT_EQ(localTail, remoteTail);
    EXPECT_EQ(remote->lateCycles(), 0u);
}

TEST(BridgeInstance, aResetReachesThePlugInInItsOwnProcess) {
    // The test synth drops its voices when it is activated again.
    auto untouched = createInstance(testSynthUri);
    auto remote = bridged(testSynthUri);
    ASSERT_TRUE(untouched && remote);
    remote->setDeadlineShare(patientShare);
    for (PluginInstance* instance : {static_cast<PluginInstance*>(untouched.get()),
                                     static_cast<PluginInstance*>(remote.get())}) {
        noteOn(*instance, 60, 100, 0);
        renderSeconds(*instance, 0.1);
    }
    remote->reset();
    // The instance that was not reset is the control. It shows that the note would still be
    // sounding now, so the silence of the other one comes from the reset.
    EXPECT_GT(rms(renderSeconds(*untouched, 0.1), 0, 4800), 0.01);
    EXPECT_LT(rms(renderSeconds(*remote, 0.1), 0, 4800), 1e-6);
    EXPECT_EQ(remote->lateCycles(), 0u);
}

TEST(BridgeInstance, keepsTheSoundItIsGivenAndTheProcessEndsWithTheInstance) {
    auto remote = bridged(testSynthUri);
    ASSERT_TRUE(remote);
    remote->setDeadlineShare(patientShare);
    auto state = remote->fullState();
    ASSERT_TRUE(state);
    EXPECT_EQ(*(*state)[Lv2Instance::uriKey].get<std::string>(), testSynthUri);

    auto local = createInstance(testSynthUri);
    ASSERT_TRUE(local->setControlValue("level", 0.125f));
    // The level is changed in the local instance only, so the states can match only if the bridge
    // took over the one it was given.
    remote->setFullState(*local->fullState());
    EXPECT_EQ(remote->fullState(), local->fullState());

    pid_t pid = remote->processId();
    EXPECT_TRUE(processExists(pid));
    // This resets the pointer and so destroys the instance, unlike remote->reset(), which only
    // resets the plug-in. The process id has to be read before it.
    remote.reset();
    EXPECT_FALSE(processExists(pid)) << "the bridge outlived its instance";
}

TEST(BridgeInstance, aMissingBridgeProgramFailsWithAClearText) {
    Lv2PluginHost host(testLv2Path(), std::string("/nonexistent/tessiro-bridge"));
    Created created = instantiate(host, testSynthUri, testRate, true);
    EXPECT_FALSE(created.instance);
    EXPECT_EQ(created.error, "The plug-in's own process could not be started");
}

TEST(BridgeInstance, aPlugInThatLoadsOnlyInItsOwnProcessPlaysThere) {
    // The failure in process is the premise of this test: if the plug-in loaded here too, playing
    // in the bridge would prove little.
    Created inProcess = instantiate(sharedHost(), lonerUri);
    EXPECT_FALSE(inProcess.instance);
    auto remote = bridged(lonerUri);
    ASSERT_TRUE(remote);
    remote->setDeadlineShare(patientShare);
    noteOn(*remote, 69);
    EXPECT_GT(rms(renderSeconds(*remote, 0.1), 0, 4800), 0.05);
}

TEST(BridgeInstance, aCrashOrAKillIsReportedWithItsSignalAndARestartPlaysWithTheLastSound) {
    struct Case {
        const char* what;
        std::string reason;
    };
    const Case cases[] = {
        {"crash in run()", "sygnał 11 (SIGSEGV)"},
        {"SIGKILL mid-note", "sygnał 9 (SIGKILL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto remote = bridged(crasherUri);
        ASSERT_TRUE(remote);
        remote->setDeadlineShare(patientShare);
        Failures failures;
        failures.watch(*remote);
        setLevel(*remote, crasherUri, 0.25);
        noteOn(*remote, 69);
        double before = rms(renderSeconds(*remote, 0.1), 0, 4800);
        EXPECT_GT(before, 0.01);

        pid_t first = remote->processId();
        // The expected text selects the way to die: the reason with SIGKILL is brought about from
        // outside, the other by a note that makes the plug-in crash while it renders.
        if (c.reason.find("SIGKILL") != std::string::npos) {
            kill(first, SIGKILL);
        } else {
            noteOn(*remote, crashNote);
            // The note takes effect only when a block is rendered, so a short render is needed to
            // set off the crash.
            renderSeconds(*remote, 0.01);
        }
        // The report arrives on its own time, so reasons[0] may be read only after this wait has
        // succeeded.
        ASSERT_TRUE(failures.waitFor(1));
        EXPECT_EQ(failures.reasons[0], c.reason);
        EXPECT_FALSE(processExists(first));
        EXPECT_LT(rms(renderSeconds(*remote, 0.05), 0, 2400), 1e-9) << "a dead bridge is silent";

        ASSERT_TRUE(restartAndWait(*remote));
        EXPECT_NE(remote->processId(), first);
        noteOn(*remote, 69);
        double after = rms(renderSeconds(*remote, 0.1), 0, 4800);
        // The level was set to 0.25 before the failure and is not set again. With 0.1 before,
        // 0.095 to 0.105 passes, which a return to a clearly different level would miss.
        EXPECT_NEAR(after, before, before * 0.05) << "the restarted bridge has the level it had";
    }
}

TEST(BridgeInstance, aHangingBridgeIsSilentByItsDeadlineAndEndedAfterTwoSeconds) {
    auto remote = bridged(crasherUri);
    ASSERT_TRUE(remote);
    Failures failures;
    failures.watch(*remote);
    noteOn(*remote, hangNote);
    auto started = std::chrono::steady_clock::now();
    std::vector<float> out = renderSeconds(*remote, 1.0, 256);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(rms(out, 0, out.size()), 1e-9);
    EXPECT_LT(wall, 1.0) << "render() waited past its deadline";
    // With 4800 frames to 0.1 s, as the other tests count, one second in blocks of 256 is about
    // 188 cycles. More than 150 of them must be late, which leaves room for a few before the hang
    // shows.
    EXPECT_GT(remote->lateCycles(), 150u);
    EXPECT_TRUE(failures.reasons.empty()) << "ended before two seconds of missed cycles";

    // Together with the first second this makes 2.1 s of missed cycles, just past the two-second
    // limit.
    renderSeconds(*remote, 1.1, 256);
    ASSERT_TRUE(failures.waitFor(1));
    EXPECT_EQ(failures.reasons[0], "nie odpowiada od 2 s");
    EXPECT_EQ(remote->processId(), 0);
}
