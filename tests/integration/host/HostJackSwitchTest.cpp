#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "platform/PluginEditor.h"

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

constexpr const char* slowLoaderUri = "urn:tessiro:test-slow-loader";
constexpr std::size_t window = 32;
constexpr int switches = 12;

// A held note on a slot that keeps its plug-in, while the slot before it switches between a
// plug-in that loads at once (mda EPiano) and one that takes 400 ms to instantiate, holding the
// plug-in world meanwhile.
class HostJackSwitch : public HostJackFixture {
protected:
    HostJackSwitch() { plugins = &sharedHost(); }

    bool waitForRunning(int slot) {
        return loop().waitUntil(
            [&] { return host->slot(slot).status.get() == SlotStatus::running(); });
    }

    void saveInto(int place, const std::string& name) {
        host->selectedSetup.set(place);
        dialogs.nameAnswers.push_back(name);
        host->saveSelectedSetup();
    }

    // Sets the kept slot's level through its editor, as a musician would.
    void setKeptLevel(float level) {
        ASSERT_TRUE(host->slot(1).unit());
        PluginEditor* editor = host->slot(1).unit()->editor();
        ASSERT_NE(editor, nullptr);
        for (const auto& p : editor->parameters()) {
            if (p.name == "Level") editor->setParameter(p.index, level);
        }
    }

    // The quietest 32-frame window of a recording, as a share of the loudest.
    static double quietestWindow(const std::vector<float>& sound) {
        float loudest = 0, quietest = 1e9f;
        for (std::size_t at = 0; at + window <= sound.size(); at += window) {
            float peak = 0;
            for (std::size_t i = at; i < at + window; ++i)
                peak = std::max(peak, std::fabs(sound[i]));
            loudest = std::max(loudest, peak);
            quietest = std::min(quietest, peak);
        }
        return loudest > 0 ? quietest / loudest : 0;
    }

    // Two setups with their own plug-in in slot 1 and the test synth in slot 2 (the second
    // one's level at `secondLevel`); then the note is held on slot 2 while they are switched.
    // Returns the quietest window of each switch judged (one with an xrun is not judged).
    std::vector<double> holdWhileSwitching(float secondLevel) {
        auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
        auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
        prefs.setString("outputUID", speakers->name());
        auto& h = make();
        h.slot(0).setPluginID(idOfUri(ePianoUri));
        h.slot(0).setChannel(2);
        h.slot(1).setPluginID(idOfUri(testSynthUri));
        h.slot(1).setChannel(1);
        if (!startAndLoad()) return {};
        saveInto(0, "Fast");
        h.slot(0).setPluginID(idOfUri(slowLoaderUri));
        if (!waitForRunning(0)) return {};
        setKeptLevel(secondLevel);
        saveInto(1, "Slow");

        EXPECT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));
        settleMidiSetup(*speakers);
        EXPECT_TRUE(deliverNote(*keys, {0x90, 81, 100})); // A5, held throughout
        listen(*speakers, 0.1);                           // past the attack

        // A switch with an xrun in it says nothing of the switch: a busy machine gets more.
        std::vector<double> judged;
        for (int i = 0; i < 3 * switches && judged.size() < std::size_t(switches); ++i) {
            const int xruns = speakers->xruns();
            speakers->restartRecording();
            h.clickSetup(i % 2 == 0 ? 0 : 1);
            EXPECT_TRUE(waitForRunning(0)) << "switch " << i;
            const std::size_t until = speakers->recordedFrames() + 4800;
            EXPECT_TRUE(loop().waitUntil([&] { return speakers->recordedFrames() >= until; }));
            if (speakers->xruns() != xruns) continue;
            judged.push_back(quietestWindow(speakers->recorded(0)));
        }
        return judged;
    }
};

} // namespace

TEST_F(HostJackSwitch, aHeldNoteOnAKeptSlotNeverDropsWhileTheOtherSlotReloads) {
    auto judged = holdWhileSwitching(0.5f);
    if (judged.size() < std::size_t(switches / 4)) GTEST_SKIP() << "xruns in nearly every switch";
    for (std::size_t i = 0; i < judged.size(); ++i)
        EXPECT_GE(judged[i], 0.1) << "switch " << i;
    const auto lines = diagnosticLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("pominięte cykle") != std::string::npos;
    }));
}

TEST_F(HostJackSwitch, aHeldNoteOnAKeptSlotWithAChangedSmallStateNeverDrops) {
    auto judged = holdWhileSwitching(0.35f);
    if (judged.size() < std::size_t(switches / 4)) GTEST_SKIP() << "xruns in nearly every switch";
    for (std::size_t i = 0; i < judged.size(); ++i)
        EXPECT_GE(judged[i], 0.1) << "switch " << i;
}
