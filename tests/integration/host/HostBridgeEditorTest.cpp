/*
 * Exercises the plug-in window of a bridged synth within a running host: edits made in the window
 * must reach the sound, and changes of the sound must show in the window. The fixture adds
 * recording editor windows to the platform and builds the manager with them. A test configures
 * slot 0, starts and connects, opens the editor, then compares what the window shows with the tone
 * heard at the speakers. The fixture's windows, preferences and directory outlast the manager, so
 * building a second one acts as a relaunch.
 */
#include "backends/bridge/BridgeInstance.h"
#include "backends/sim/SimEditorWindows.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <signal.h>

#include <algorithm>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// These are port indices of the test synth and have to agree with its port numbering. The second
// port gives back the nominal block length the synth was told.
constexpr std::uint32_t levelPort = 3;
constexpr std::uint32_t seenNominalPort = 14;

// The test synth in slot 1, in its own process, at 256 frames, with plug-in windows that
// remember what was asked of them.
class HostBridgeEditor : public HostJackFixture {
protected:
    explicit HostBridgeEditor(Server server = Server::shared) : HostJackFixture(server) {
        plugins = &sharedHost();
    }

    void SetUp() override {
        HostJackFixture::SetUp();
        speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
        keys = makeKeyboard(JackTestClient::uniqueName("keys"));
        prefs.setString("outputUID", speakers->name());
    }

    TessiroManager& makeWithWindows() {
        // The old manager has to be gone before a new one starts on the same preferences and
        // directory.
        host.reset();
        Platform platform{rig->loop,  clock,      prefs,   rig->audio,
                          rig->midi,  *plugins,   dialogs, desktop,
                          dir.path(), [](int) {}, process, dir / "Recordings"};
        // The windows have to be in the platform before the manager is built from it.
        platform.editorWindows = &windows;
        host = std::make_unique<TessiroManager>(platform);
        host->lifecycle().setWindowVisible(true);
        return *host;
    }

    void startAndConnect() {
        ASSERT_TRUE(startAndLoad(20));
        ASSERT_NE(bridge(), nullptr) << "not in its own process";
        ASSERT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));
        settleMidiSetup(*speakers);
    }

    // Null both when the slot holds no unit and when its plug-in runs in process, so a non-null
    // result proves the bridge.
    BridgeInstance* bridge() { return dynamic_cast<BridgeInstance*>(host->slot(0).unit().get()); }

    // The slot row's window button.
    PluginEditor* openEditor() {
        host->showWindow(host->slot(0));
        return windows.records.empty() ? nullptr : windows.records.back()->editor;
    }

    // What the open editor shows for the port once it has it, as the window's timer takes it.
    bool shows(std::uint32_t port, float value) {
        // Needs an editor to have been opened before. Each pass updates the editor and compares
        // floats exactly, which works because the values used, such as 0.125 or 256, have exact
        // float forms.
        PluginEditor* editor = windows.records.back()->editor;
        return loop().waitUntil(
            [&] {
                editor->update();
                return editor->parameterValue(port) == value;
            },
            10);
    }

    // Note 69 is 440 Hz, the frequency measured. The wait after the note-off keeps the release out
    // of the next measurement, so successive results can be compared.
    double tone() {
        EXPECT_TRUE(deliverNote(*keys, {0x90, 69, 100}));
        const double heard = toneIn(listen(*speakers, 0.4), 440);
        EXPECT_TRUE(deliverNote(*keys, {0x80, 69, 0}));
        loop().pumpFor(0.5); // the release passes
        return heard;
    }

    SimEditorWindows windows;
    std::unique_ptr<JackTestClient> speakers;
    std::unique_ptr<JackTestClient> keys;
};

// On a server of its own, whose period the test changes.
class HostBridgeNominal : public HostBridgeEditor {
protected:
    // A changed period affects all clients of a server, so this test must not share one.
    HostBridgeNominal() : HostBridgeEditor(Server::own) {}
};

} // namespace

TEST_F(HostBridgeEditor,
       aSoundEditedInItsOwnProcessIsHeardAndKeptAcrossStopStartRelaunchAndACrash) {
    auto& h = makeWithWindows();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.slot(0).setChannel(0);
    h.slot(0).setOwnProcess(true);
    startAndConnect();
    const double before = tone();
    ASSERT_GT(before, 0.05);

    PluginEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->hasOwnView());
    EXPECT_TRUE(shows(levelPort, 0.5f));
    editor->setParameter(levelPort, 0.125f);
    // Setting the parameter alone does not announce an edit to the host; this call plays the
    // user's part in the window.
    windows.userEdits(0);
    const double edited = tone();
    // The level went from 0.5 to 0.125, and 0.125 / 0.5 is 0.25.
    EXPECT_NEAR(edited / before, 0.25, 0.03) << "the slider reaches the plug-in";

    h.stop();
    startAndConnect();
    // The fixed 0.005 keeps the allowance from shrinking to almost nothing for a quiet tone.
    EXPECT_NEAR(tone(), edited, toneTolerance * edited + 0.005) << "after stop and start";
    ASSERT_NE(openEditor(), nullptr);
    EXPECT_TRUE(shows(levelPort, 0.125f)) << "the reopened window shows the kept sound";

    h.quit();
    // The slot is not configured again: plug-in, own process and sound must all come from what the
    // previous manager stored.
    makeWithWindows();
    startAndConnect();
    EXPECT_NEAR(tone(), edited, toneTolerance * edited + 0.005) << "after a relaunch";

    // An edit made since the sound was last fetched, then a crash of the bridge.
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // No userEdits follows, so the host is not told of this edit before the crash.
    editor->setParameter(levelPort, 0.25f);
    ASSERT_TRUE(shows(levelPort, 0.25f));
    const double reedited = tone();
    const pid_t pid = bridge()->processId();
    kill(pid, SIGKILL);
    ASSERT_TRUE(loop().waitUntil(
        [&] {
            // The bridge can be missing during the change, keep the old process id until the death
            // is noticed, or have id 0 while no process runs. Only a new, non-zero id in a running
            // slot means the restart is complete.
            return bridge() && bridge()->processId() != pid && bridge()->processId() != 0 &&
                   host->slot(0).status.get() == SlotStatus::running();
        },
        20));
    EXPECT_TRUE(shows(levelPort, 0.25f)) << "the window shows the restarted bridge's value";
    EXPECT_NEAR(tone(), reedited, toneTolerance * reedited + 0.005) << "after the crash";
}

TEST_F(HostBridgeNominal, aBridgedPlugInIsToldTheJackPeriodAsNominalBlockLengthAndItsChanges) {
    auto& h = makeWithWindows();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.slot(0).setOwnProcess(true);
    h.setBufferSize(256);
    startAndConnect();
    ASSERT_EQ(h.lifecycle().actualBufferSize(), 256);
    ASSERT_NE(openEditor(), nullptr);
    EXPECT_TRUE(shows(seenNominalPort, 256.0f));

    h.setBufferSize(512);
    ASSERT_TRUE(loop().waitUntil([&] { return h.lifecycle().actualBufferSize() == 512; }, 20));
    // The new period can be in force before the host runs again with its bridge, so both are
    // awaited.
    ASSERT_TRUE(loop().waitUntil([&] { return host->isRunning.get() && bridge(); }, 20));
    // A window still open shows that the instance was not replaced, so 512 must have been told to
    // a running plug-in and not given at its creation.
    ASSERT_TRUE(windows.records.back()->open) << "the same instance plays on";
    EXPECT_TRUE(shows(seenNominalPort, 512.0f)) << "through the options interface";
}

TEST_F(HostBridgeEditor, anEditInTheBridgesWindowMarksTheSetupModifiedAndARecallShowsItsValue) {
    auto& h = makeWithWindows();
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    h.slot(0).setOwnProcess(true);
    startAndConnect();
    PluginEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setParameter(levelPort, 0.125f);
    ASSERT_TRUE(shows(levelPort, 0.125f));
    h.selectedSetup.set(0);
    // Saving asks for a name, so the answer must be queued before the call.
    dialogs.nameAnswers.push_back("Quiet");
    h.saveSelectedSetup();
    ASSERT_FALSE(h.setupModified.get());

    editor->setParameter(levelPort, 0.5f);
    windows.userEdits(0);
    EXPECT_TRUE(h.setupModified.get());
    ASSERT_TRUE(shows(levelPort, 0.5f));

    h.loadSetup(0);
    ASSERT_TRUE(loop().waitUntil([&] { return !h.setupModified.get(); }, 10));
    // The recall may keep the window or close it. The old editor pointer is therefore fetched
    // anew, from the open window or from a reopened one.
    editor = windows.records.back()->open ? windows.records.back()->editor : openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(shows(levelPort, 0.125f)) << "the recalled sound, in the window";
}
