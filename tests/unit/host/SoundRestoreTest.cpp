/*
 * Checks when a setup switch hands a plug-in its stored sound again and when it leaves the
 * instance alone. Two setups share a piano in the first slot, and the instrument's count of state
 * restores tells whether a switch touched it. The first test renders on a thread of its own while
 * the main thread switches, and compares the output sample by sample with a run without switches.
 * The last one holds the render thread inside a cycle to show that a plug-in able to restore while
 * rendering does not have to wait for the cycle's end.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

constexpr std::uint32_t periodFrames = 256;
constexpr int cycles = 300;

class SoundRestoreTest : public HostFixture {
protected:
    SlotConfig on(const PluginComponent& plugin, int channel) {
        SlotConfig c;
        c.pluginID = idOf(plugin);
        c.channel = channel;
        return c;
    }
    // Setups 1 and 2 keep slot 1's piano and its sound; slot 2 changes from piano to organ.
    void writeSetups(const PlistDictionary& second) {
        const PlistDictionary first{{"level", 0.3}, {"tuning", 0.0}};
        ASSERT_TRUE(writeSetup(dir.path(), 0,
                               {"One", {{on(piano, 1), first}, {on(piano, 2), std::nullopt}}}));
        ASSERT_TRUE(writeSetup(dir.path(), 1,
                               {"Two", {{on(piano, 1), second}, {on(organ, 2), std::nullopt}}}));
        // The host must already exist: make() comes before this in each test.
        host->setupNames.set(loadSetupNames(dir.path()));
    }

    // The output of `cycles` cycles rendered on a thread of their own with a note held on slot
    // 1, while the main thread switches between the setups `switches` times.
    std::vector<float> playWhileSwitching(int switches) {
        auto& h = make();
        writeSetups({{"level", 0.3}, {"tuning", 0.0}});
        h.clickSetup(0);
        startAndLoad();
        const std::uint8_t noteOn[3] = {0x90, 69, 127};
        // The note goes straight to the instrument, so it is already held when the first cycle is
        // rendered, in both the steady and the switched run.
        sineIn(0)->receiveMidi(0, noteOn, 3);
        const int restoresBefore = sineIn(0)->stateRestores();

        // Only the render thread writes `out`, and it is returned after join(), so it needs no
        // lock. `rendered` is read while the thread runs and is therefore atomic.
        std::vector<float> out;
        std::atomic<int> rendered{0};
        std::thread render([&] {
            for (int i = 0; i < cycles; ++i) {
                audio.runCycle(periodFrames);
                out.insert(out.end(), audio.outputLeft().begin(), audio.outputLeft().end());
                rendered.store(i + 1);
            }
        });
        for (int i = 0; i < switches; ++i) {
            // Goes 1, 0, 1, 0 from the setup 0 clicked above, so each click is a real change. An
            // even number of switches ends on setup 0.
            h.clickSetup(1 - i % 2);
            loop.runPending();
            // Spread over the run: the next switch once a few more cycles went by.
            const int next = rendered.load() + cycles / (switches + 2);
            while (rendered.load() < std::min(next, cycles))
                std::this_thread::yield();
        }
        render.join();
        EXPECT_EQ(sineIn(0)->stateRestores(), restoresBefore);
        return out;
    }
};

} // namespace

TEST_F(SoundRestoreTest, aKeptSlotWithAnUnchangedSoundPlaysSampleIdenticalAcrossSwitches) {
    const auto steady = playWhileSwitching(0);
    const auto switched = playWhileSwitching(12);
    ASSERT_EQ(steady.size(), switched.size());
    // Exact equality is intended: a restore, a reset phase or a dropped note would change samples.
    for (std::size_t i = 0; i < steady.size(); ++i)
        ASSERT_EQ(steady[i], switched[i]) << "frame " << i;
    // Twelve switches end on setup 0, where the second slot is a piano again.
    EXPECT_EQ(host->slot(1).loadedName.get(), "Acme: Piano");
}

TEST_F(SoundRestoreTest, onlyAChangedSoundOrAnotherInstanceIsRestored) {
    auto& h = make();
    writeSetups({{"level", 0.8}, {"tuning", 0.0}});
    h.clickSetup(0);
    startAndLoad();
    SineInstrument* kept = sineIn(0);
    const int given = kept->stateRestores();

    h.clickSetup(1);
    // Counted without running the loop first, so the restore happens within clickSetup() itself.
    EXPECT_EQ(kept->stateRestores(), given + 1);
    EXPECT_DOUBLE_EQ(kept->level(), 0.8);
    h.clickSetup(1); // the same setup again: the sound is the one just given
    EXPECT_EQ(kept->stateRestores(), given + 1);

    // What saving captured is the instance's sound too.
    kept->setLevel(0.55);
    dialogs.nameAnswers.push_back("Three");
    h.selectedSetup.set(2);
    h.saveSelectedSetup();
    // Setup 2 was just saved from this instance at level 0.55, so its sound matches and nothing is
    // restored. Setup 0 below holds 0.3 and does cause a restore.
    h.clickSetup(2);
    EXPECT_EQ(kept->stateRestores(), given + 1);
    h.clickSetup(0);
    EXPECT_EQ(kept->stateRestores(), given + 2);
    EXPECT_DOUBLE_EQ(kept->level(), 0.3);

    // A new instance has the sound it was loaded with.
    h.stop();
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    // Counted from the new instance, as `kept` belongs to the run that was stopped.
    const int fresh = sineIn(0)->stateRestores();
    h.clickSetup(0);
    EXPECT_EQ(sineIn(0)->stateRestores(), fresh);
    h.clickSetup(1);
    EXPECT_EQ(sineIn(0)->stateRestores(), fresh + 1);
}

namespace {

// Keeps the render thread inside its cycle while `hold` is set.
class HoldingInstrument final : public SimInstrument {
public:
    // Static, because the plug-in host creates the instance and the test steers it from outside.
    // Whoever sets `hold` has to clear it again, or the render thread never leaves its cycle.
    static inline std::atomic<bool> hold{false};
    static inline std::atomic<bool> inside{false};

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        inside.store(true);
        while (hold.load())
            std::this_thread::yield();
        inside.store(false);
        std::fill_n(left, frames, 0.f);
        std::fill_n(right, frames, 0.f);
    }
};

} // namespace

TEST_F(SoundRestoreTest, aPlugInThatRestoresWhileRenderingIsGivenItsSoundWithoutWaitingForACycle) {
    const PluginComponent pad = component(0x50414400, "Acme", "Pad");
    const PluginComponent anchor = component(0x414E4300, "Acme", "Anchor");
    plugins.addInstrument(pad, SimPluginBehaviour::making([](double rate) {
                              auto sine = std::make_unique<SineInstrument>(rate);
                              sine->setRestoresWhileRendering(true);
                              return sine;
                          }));
    plugins.addInstrument(anchor, SimPluginBehaviour::making([](double) {
                              return std::make_unique<HoldingInstrument>();
                          }));
    auto& h = make();
    ASSERT_TRUE(writeSetup(
        dir.path(), 0,
        {"One", {{on(pad, 1), PlistDictionary{{"level", 0.3}}}, {on(anchor, 2), std::nullopt}}}));
    ASSERT_TRUE(writeSetup(
        dir.path(), 1,
        {"Two", {{on(pad, 1), PlistDictionary{{"level", 0.7}}}, {on(anchor, 2), std::nullopt}}}));
    h.setupNames.set(loadSetupNames(dir.path()));
    h.clickSetup(0);
    startAndLoad();
    SineInstrument* kept = sineIn(0);
    ASSERT_NE(kept, nullptr);
    const int given = kept->stateRestores();

    HoldingInstrument::hold.store(true);
    std::thread render([&] { audio.runCycle(periodFrames); });
    // Waits until the cycle is really under way; a switch made earlier could restore the sound
    // before rendering began and prove nothing.
    while (!HoldingInstrument::inside.load())
        std::this_thread::yield();
    h.clickSetup(1);
    // `hold` is cleared further down on this same thread, so a restore that waited for the cycle
    // could not have been counted yet. These checks are EXPECTs because returning here would
    // destroy a thread that is still joinable, which ends the process.
    EXPECT_EQ(kept->stateRestores(), given + 1);
    EXPECT_DOUBLE_EQ(kept->level(), 0.7);
    HoldingInstrument::hold.store(false);
    render.join();
}
