/*
 * Runs one long simulated audio cycle through the real engine and router into a probe plug-in, and
 * reads from the output at which frames its notes sounded.
 */
#include "integration/lv2/Lv2TestSupport.h"

#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "midi/MidiRouter.h"

#include <gtest/gtest.h>

using namespace tessiro;
using namespace tessiro::test;

TEST(Lv2Engine, notesInALongCycleSoundAtTheirOwnFrames) {
    SimClock clock{100};
    SimAudioSystem audio{&clock};
    SimAudioDevice device;
    device.description = {1, "system", "Speakers", 2, 0};
    audio.addDevice(device);
    ASSERT_EQ(audio.bindOutput(1), 0);
    MidiRouter router{clock};
    AudioEngine engine{audio, router, testRate, {}};
    std::string error;
    ASSERT_TRUE(engine.start(error)) << error;

    // Shared, because both the engine and the route are given this same instance.
    std::shared_ptr<PluginInstance> probe = createInstance(eventProbeUri);
    ASSERT_TRUE(probe);
    probe->setMaximumFramesToRender(maximumFramesToRender);
    engine.attach(0, probe);
    router.publishRoutes({MidiRoute{0, 0, std::nullopt, probe, 0, {}, {}}});

    // An 8192-frame period is rendered in two pieces; each note keeps its frame in either.
    const std::vector<std::uint32_t> frames = {0, 4095, 4096, 6000, 8191};
    std::vector<MidiInputEvent> notes;
    for (std::uint32_t i = 0; i < frames.size(); ++i)
        notes.push_back({frames[i], 0, 0x90, std::uint8_t(60 + i), 100});
    ASSERT_TRUE(audio.runCycle(8192, notes));

    std::vector<std::uint32_t> heard;
    for (std::uint32_t f = 0; f < 8192; ++f)
        if (audio.outputLeft()[f] != 0) heard.push_back(f);
    // Exact equality: a note that is lost, shifted or sounds for more than one frame fails.
    EXPECT_EQ(heard, frames);
    engine.stop();
}
