#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "support/Loudest.h"

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// avldrums.lv2 (scripts/install-deps.sh): an output per drum, kick and snare the first two.
constexpr const char* avlMultiUri = "http://gareus.org/oss/lv2/avldrums#BlackPearlMulti";

class HostJackDrumKit : public HostJackFixture {
protected:
    HostJackDrumKit() { plugins = &sharedHost(); }

    struct Heard {
        std::vector<float> left;
        std::vector<float> right;
    };
    // Plays one note alone and records both sides from the next cycle on.
    Heard hit(JackTestClient& keys, JackTestClient& speakers, int note, double seconds) {
        speakers.restartRecording();
        EXPECT_TRUE(deliverNote(keys, {0x90, std::uint8_t(note), 100}));
        const auto frames = std::size_t(seconds * 48000);
        EXPECT_TRUE(loop().waitUntil([&] { return speakers.recordedFrames() >= frames; }));
        return {speakers.recorded(0), speakers.recorded(1)};
    }
    // Waits until what rang before has died away (a ringing cymbal takes a few seconds).
    bool quiet(JackTestClient& speakers) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto left = listen(speakers, 0.25, 0);
            auto right = speakers.recorded(1);
            if (loudest(left) < 0.001 && loudest(right) < 0.001) return true;
        }
        return false;
    }
};

} // namespace

TEST_F(HostJackDrumKit, avldrumsMultiKitGivesKickSnareHiHatAndCrashAtTessirosOutputs) {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    prefs.setString("outputUID", speakers->name());
    auto& h = make();
    h.slot(0).setPluginID(idOfUri(avlMultiUri));
    h.slot(0).setChannel(0);
    ASSERT_TRUE(startAndLoad());
    ASSERT_TRUE(loop().waitUntil([&] { return connectedToTessiro(*keys, "out"); }));
    settleMidiSetup(*speakers);

    // The kit reads its samples on its worker thread and stays silent until then.
    bool loaded = false;
    for (int attempt = 0; attempt < 40 && !loaded; ++attempt)
        loaded = loudest(hit(*keys, *speakers, 36, 0.25).left) > 0.01;
    ASSERT_TRUE(loaded) << "the kit never sounded";

    struct Case {
        int note;
        const char* drum;
        bool mono; // one output of its own, in the middle; else a pair of outputs
    };
    // Only the kick and the snare would be heard from the first two outputs; the hi-hat and
    // the crash come from outputs beyond them. The crash rings longest, so it comes last.
    const Case cases[] = {
        {36, "kick", true},
        {38, "snare", true},
        {42, "hi-hat", true},
        {49, "crash", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drum);
        ASSERT_TRUE(quiet(*speakers));
        Heard heard = hit(*keys, *speakers, c.note, 0.4);
        auto onset = firstAudible(heard.left, 0.001f);
        ASSERT_TRUE(onset) << "silent";
        const std::size_t end = std::min(heard.left.size(), *onset + 9600);
        const double left = rms(heard.left, *onset, end);
        const double right = rms(heard.right, *onset, end);
        EXPECT_GT(left, 0.01);
        EXPECT_GT(right, 0.01);
        if (c.mono) {
            EXPECT_NEAR(left, right, left * 0.01);
        } else {
            EXPECT_GT(std::fabs(left - right), left * 0.1) << "the pair keeps its sides";
        }
        EXPECT_LT(loudest(heard.left), 1.0f);
        EXPECT_LT(loudest(heard.right), 1.0f);
    }
}
