/*
 * Plays notes through setup switches and checks that the instrument being replaced rings out as a
 * tail beside its successor. Setups are written to disk, a switch is made with clickSetup, and
 * play() collects the left output in `heard`, where steps, loudness and single frequencies are
 * then measured. The new instrument only arrives when the main loop runs its pending work, so
 * cycles played before that contain the tail alone. A tail ends after a stretch of silence or at a
 * time limit, and it leaves the engine only once the main loop has been advanced.
 */
#include "audio/AudioEngine.h"
#include "setups/SetupStore.h"
#include "support/AllocationCounter.h"
#include "unit/support/HostFixture.h"

#include <cmath>
#include <numbers>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// One cycle lasts 256 / 48000 s, about 5.33 ms; the cycle counts in the tests below follow from
// that.
constexpr std::uint32_t cycleFrames = 256;
constexpr double rate = 48000;

// The amplitude of the sine at `frequency` in a block (a Hann-windowed DFT bin).
double levelAt(const std::vector<float>& block, double frequency) {
    double re = 0, im = 0, weights = 0;
    const double n = double(block.size());
    for (std::size_t i = 0; i < block.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / (n - 1));
        const double phase = 2 * std::numbers::pi * frequency * double(i) / rate;
        re += w * block[i] * std::cos(phase);
        im += w * block[i] * std::sin(phase);
        weights += w;
    }
    // A sine of amplitude A sums to about A / 2 times the window's weights, hence the factor 2 and
    // the division by their sum.
    return 2 * std::hypot(re, im) / weights;
}

// The largest jump between neighbouring samples. A click stands out as a jump bigger than the
// signal's own slope, so callers compare it with a stretch without a switch.
double largestStep(const std::vector<float>& samples) {
    double step = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        step = std::max(step, double(std::fabs(samples[i] - samples[i - 1])));
    return step;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float x : samples)
        sum += double(x) * x;
    return std::sqrt(sum / double(samples.size()));
}

class RingingTails : public HostFixture {
protected:
    void writePlace(int place, const std::string& name, const std::string& pluginID, float gainDb) {
        SlotConfig c;
        c.pluginID = pluginID;
        c.channel = 0;
        c.gainDb = gainDb;
        SetupFile f{name, {{c, std::nullopt}}};
        ASSERT_TRUE(writeSetup(dir.path(), place, f));
    }

    // The setup files are written after the host is made, so the names have to be loaded again
    // before a setup can be clicked.
    TessiroManager& makeWithSetups() {
        auto& h = make();
        writePlace(0, "Piano", idOf(piano), 0);
        writePlace(1, "Organ", idOf(organ), -12);
        writePlace(2, "Nothing", "", 0);
        h.setups().loadSetupNames();
        return h;
    }

    // Runs a cycle and appends its left channel to `heard`.
    void play(std::vector<MidiInputEvent> events = {}) {
        audio.runCycle(cycleFrames, std::move(events));
        heard.insert(heard.end(), audio.outputLeft().begin(), audio.outputLeft().end());
    }
    // Needs at least one cycle in `heard`; with fewer samples the start iterator would lie before
    // the vector's beginning.
    std::vector<float> lastCycle() const { return {heard.end() - cycleFrames, heard.end()}; }

    static std::vector<MidiInputEvent> keys(std::uint8_t status, std::vector<std::uint8_t> notes) {
        std::vector<MidiInputEvent> events;
        for (auto n : notes)
            events.push_back({0, 0, status, n, std::uint8_t(status == 0x90 ? 100 : 0)});
        return events;
    }

    // A note-on with velocity 0 means note-off in MIDI, so it does not count here.
    static bool receivedNoteOn(SineInstrument& sine, int note) {
        for (const auto& m : sine.receivedMidi())
            if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[1] == note && m.bytes[2] > 0) return true;
        return false;
    }
    static int noteOffs(SineInstrument& sine) {
        int n = 0;
        for (const auto& m : sine.receivedMidi())
            n += (m.bytes[0] & 0xF0) == 0x80;
        return n;
    }

    std::vector<float> heard;
};

} // namespace

TEST_F(RingingTails, aHeldChordRingsOnThroughASwitchWhileTheNewInstrumentPlaysAtOnce) {
    auto& h = makeWithSetups();
    h.clickSetup(0);
    startAndLoad();
    // Held weakly, so that the test does not itself keep the old instrument alive and can see it
    // destroyed at the end. The plain reference `old` below is usable only while the tail still
    // owns the instance.
    std::weak_ptr<PluginInstance> oldUnit = h.slot(0).unit();
    SineInstrument& old = *sineIn(0);
    std::vector<int> endedIn;
    auto watch = h.loading().tails().ended.connect(
        [&](int slot, const std::shared_ptr<PluginInstance>&) { endedIn.push_back(slot); });

    play(keys(0x90, {60, 64, 67})); // C major, held through the switch
    for (int i = 0; i < 40; ++i)
        play();
    // The first of the 41 cycles holds the attack of the chord, so the reference for step and
    // loudness starts after it.
    const std::vector<float> before(heard.begin() + cycleFrames, heard.end());
    heard.erase(heard.begin(), heard.end() - cycleFrames); // the cycle before the switch stays

    h.clickSetup(1);
    play(); // the organ is still on its way: only the tail sounds
    loop.runPending();
    ASSERT_NE(sineIn(0), nullptr);
    ASSERT_NE(sineIn(0), &old);
    SineInstrument& fresh = *sineIn(0);
    for (int i = 0; i < 8; ++i)
        play();
    EXPECT_LE(largestStep(heard), largestStep(before) * 1.02) << "no step beyond the chord's own";
    // The cycle kept from before the switch is skipped: only the nine played since then are
    // measured.
    EXPECT_NEAR(rms({heard.begin() + cycleFrames, heard.end()}), rms(before), rms(before) * 0.1)
        << "the tail keeps the level it had, not the new setup's -12 dB";
    EXPECT_EQ(h.engine()->tailCount(), 1u);

    // C7 (2093 Hz), far above the chord: heard in the cycle it is played in.
    const double c7 = 440 * std::pow(2.0, (96 - 69) / 12.0);
    // The chord's own leakage at this frequency, taken before the note is played, to show that the
    // level measured later is the organ's.
    const double chordOnly = levelAt(lastCycle(), c7);
    const auto freshFramesBefore = fresh.renderedFrames();
    play({{0, 0, 0x90, 96, 100}});
    EXPECT_EQ(fresh.renderedFrames(), freshFramesBefore + cycleFrames);
    EXPECT_EQ(fresh.activeVoices(), 1);
    // Level 0.5 at velocity 100, the new setup's -12 dB, master volume 0.8.
    const double organNote = 0.5 * 100 / 127 * std::pow(10, -12 / 20.0) * 0.8;
    EXPECT_LT(chordOnly, organNote / 10);
    EXPECT_NEAR(levelAt(lastCycle(), c7), organNote, organNote / 10);
    EXPECT_FALSE(receivedNoteOn(old, 96)) << "the tail gets no new notes";

    // The chord's keys let go reach the instrument that sounds them, not the new one.
    play(keys(0x80, {60, 64, 67}));
    EXPECT_EQ(noteOffs(old), 3);
    EXPECT_EQ(noteOffs(fresh), 0);
    EXPECT_EQ(old.activeVoices(), 0);

    // Silent for 100 ms: it leaves the graph on the main thread, and is gone.
    for (int i = 0; i < 20; ++i)
        play();
    loop.advance(0.2);
    EXPECT_EQ(h.engine()->tailCount(), 0u);
    EXPECT_EQ(endedIn, std::vector<int>{0});
    EXPECT_TRUE(oldUnit.expired());
    EXPECT_EQ(h.slot(0).unit().get(), &fresh);
}

TEST_F(RingingTails,
       aTailStillSoundingAtTheLimitFadesOutAndLeavesWithoutAllocatingOnTheRenderPath) {
    auto& h = makeWithSetups();
    h.loading().tails().setLimitSeconds(0.5);
    EXPECT_DOUBLE_EQ(h.loading().tails().limitSeconds(), 0.5);
    h.clickSetup(0);
    startAndLoad();
    std::weak_ptr<PluginInstance> oldUnit = h.slot(0).unit();

    play(keys(0x90, {60, 64, 67}));
    for (int i = 0; i < 20; ++i)
        play();
    const double ownStep = largestStep({heard.begin() + cycleFrames, heard.end()});
    // Keeping one sample lets largestStep() see the join between the last cycle before the switch
    // and the first one after it.
    heard.erase(heard.begin(), heard.end() - 1); // its last sample stays

    h.clickSetup(2); // the slot empties: its instrument rings out all the same
    loop.runPending();
    EXPECT_EQ(h.slot(0).unit(), nullptr);
    // Room for the 100 cycles below, so that appending to `heard` does not allocate while the
    // guard is counting.
    heard.reserve(200 * cycleFrames);
    {
        AllocationGuard guard;
        for (int i = 0; i < 100; ++i) // 0.53 s
            play();
        EXPECT_EQ(guard.count(), 0u);
        if (AllocationGuard::countsMalloc()) {
            EXPECT_EQ(guard.mallocCount(), 0u);
        }
    }
    // 0.5 s is 24000 frames; the extra one is the sample kept from before the switch, which sits
    // at index 0.
    const std::size_t limit = std::size_t(0.5 * rate) + 1;
    // Stops 480 frames (10 ms) before the limit, so that the fade does not pull the loudness down.
    const std::vector<float> ringing(heard.begin(), heard.begin() + std::ptrdiff_t(limit - 480));
    EXPECT_GT(rms(ringing), 0.1) << "held keys ring on until the limit";
    EXPECT_LE(largestStep(heard), ownStep * 1.02) << "faded, not cut";
    // 100 cycles leave 25601 samples in `heard`, so the last 1600 must be exactly zero, not merely
    // quiet.
    for (std::size_t i = limit; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.f) << "at frame " << i;

    loop.advance(0.2);
    EXPECT_EQ(h.engine()->tailCount(), 0u);
    EXPECT_TRUE(oldUnit.expired());
}

TEST_F(RingingTails, theLimitIsAPreferenceWithinItsBounds) {
    auto& h = make();
    auto& tails = h.loading().tails();
    EXPECT_DOUBLE_EQ(tails.limitSeconds(), 4.0) << "4 s unless chosen";
    // A stored value that is out of range or of the wrong type reads as the default of 4, whereas
    // the setter below brings a too large value down to the upper bound of 60.
    for (auto [stored, read] : std::vector<std::pair<PreferenceValue, double>>{
             {2.5, 2.5}, {std::int64_t(10), 10}, {1000.0, 4}, {-1.0, 4}, {std::string("x"), 4}}) {
        prefs.setValue("tailLimit", stored);
        EXPECT_DOUBLE_EQ(tails.limitSeconds(), read);
    }
    tails.setLimitSeconds(1e9);
    EXPECT_DOUBLE_EQ(tails.limitSeconds(), 60);
}
