/*
 * Runs MidiRouter::process() on a render thread while the main thread sends keyboard notes,
 * switches hold, publishes shuffled routes and drains the router. Device notes enter with each
 * audio cycle, keyboard notes through the main-thread queue, and instruments on three lasting
 * slots count what arrives. After the render thread has been joined, those counts must equal what
 * was sent, no note may still sound, and process() must not have allocated or freed memory. The
 * join is also what makes the plain, non-atomic counters readable from the main thread.
 */
#include "midi/MidiRouter.h"

#include "backends/sim/SimClock.h"
#include "platform/SharedTypes.h"
#include "support/AllocationCounter.h"
#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

constexpr int deviceTag = 1;
constexpr std::int32_t deviceUID = 4711;

// Counts what it hears without allocating; read only once the render thread has stopped.
class CountingInstrument final : public PluginInstance {
public:
    std::size_t noteOns = 0;
    std::size_t noteOffs = 0;
    // One flag per channel and note, at channel * 128 + note: note 60 on channel index 1 is at
    // 188.
    std::array<bool, 16 * 128> sounding{};

    bool anySounding() const {
        for (bool on : sounding) {
            if (on) return true;
        }
        return false;
    }

    void setMaximumFramesToRender(std::uint32_t) override {}
    int outputBusCount() const override { return 1; }
    bool setOutputFormat(double, int) override { return true; }
    std::optional<PlistDictionary> fullState() override { return std::nullopt; }
    void setFullState(const PlistDictionary&) override {}
    void receiveMidi(std::uint32_t, const std::uint8_t* bytes, std::size_t) noexcept override {
        const int type = bytes[0] & 0xF0;
        const std::size_t key = std::size_t(bytes[0] & 0x0F) * 128 + bytes[1];
        // A note-on with velocity 0 is a release in MIDI, so it falls through to the branch below.
        if (type == 0x90 && bytes[2] > 0) {
            ++noteOns;
            sounding[key] = true;
        } else if (type == 0x80 || type == 0x90) {
            ++noteOffs;
            sounding[key] = false;
        }
    }
    void render(std::uint32_t, float*, float*) noexcept override {}
};

// Without a source the route takes every input; channel and zone keep their defaults.
MidiRoute routeTo(int slot, std::optional<std::int32_t> source,
                  std::shared_ptr<PluginInstance> instrument) {
    MidiRoute route;
    route.slot = slot;
    route.sourceUID = source;
    route.instrument = std::move(instrument);
    return route;
}

// The device plays 16 notes per cycle on notes 32-127 and releases them the cycle after; the
// keyboard plays notes 0-31, so the two never look like copies of each other.
class DeviceStream {
public:
    // Render thread: fills the cycle's events without allocating.
    std::size_t next(bool last) {
        std::size_t count = 0;
        for (int i = 0; i < 16; ++i) {
            if (pendingOff_[i] >= 0) {
                // Releases sit on even frames and new notes on odd ones, so the events are in time
                // order and the last, at frame 31, is inside the 64-frame cycle.
                events_[count++] = {std::uint32_t(2 * i), deviceTag,
                                    std::uint8_t(0x80 | (pendingOff_[i] >> 7)),
                                    std::uint8_t(pendingOff_[i] & 0x7F), 0};
                ++noteOffs;
                pendingOff_[i] = -1;
            }
            // The last cycle sends releases and starts nothing, so that no device note is left
            // sounding.
            if (last) continue;
            const int channel = (step_ + i) % 16;
            // The notes move up 16 per cycle and start again at 32 after six cycles, long after
            // the earlier ones were released.
            const int note = 32 + (step_ * 16 + i) % 96;
            events_[count++] = {std::uint32_t(2 * i + 1), deviceTag, std::uint8_t(0x90 | channel),
                                std::uint8_t(note), 100};
            ++noteOns;
            // Packs both into one number, split again by the shift and mask above: channel 3, note
            // 60 gives 444, and 444 >> 7 is 3. It is never negative, so -1 can mean that nothing
            // is pending.
            pendingOff_[i] = channel << 7 | note;
        }
        ++step_;
        return count;
    }
    const MidiInputEvent* events() const { return events_.data(); }

    std::size_t noteOns = 0;
    std::size_t noteOffs = 0;

private:
    // Sixteen releases and sixteen new notes are the most that one cycle can hold.
    std::array<MidiInputEvent, 32> events_{};
    std::array<int, 16> pendingOff_ = [] {
        std::array<int, 16> none;
        none.fill(-1);
        return none;
    }();
    int step_ = 0;
};

TEST(MidiRouterStress, concurrentPublishingHoldAndKeyboardLoseNothingAndNeverAllocate) {
    setDiagnosticSinkForTesting([](std::string_view) {});
    SimClock clock(100.0);
    MidiRouter router(clock);
    router.publishSources({{deviceTag, "Device"}}, {{deviceTag, deviceUID}});

    auto fromDevice = std::make_shared<CountingInstrument>();
    auto layered = std::make_shared<CountingInstrument>(); // all inputs, hold switched at random
    auto fromKeyboard = std::make_shared<CountingInstrument>();
    // Builds a new list each time because publishing consumes it. These three routes are in every
    // snapshot, so republishing must not cost their instruments a single note.
    auto stableRoutes = [&] {
        return std::vector<MidiRoute>{routeTo(0, deviceUID, fromDevice), routeTo(1, {}, layered),
                                      routeTo(2, keyboardSourceUID, fromKeyboard)};
    };
    router.publishRoutes(stableRoutes());

    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> cycles{0};
    // Written by the render thread and read after join(), so it needs no atomic.
    std::size_t renderAllocations = 0;
    DeviceStream device;

    std::thread render([&] {
        AudioCycle cycle;
        cycle.frames = 64;
        cycle.sampleRate = 48000;
        bool last = false;
        while (!last) {
            // Read before the events are built, so that a full cycle with the final releases still
            // runs after stop is set.
            last = stop.load(std::memory_order_acquire);
            cycle.midiCount = device.next(last);
            cycle.midi = device.events();
            // 64 frames at 48000 Hz last 1.333333 ms, here in nanoseconds; the clock moves on by
            // the same time in seconds.
            cycle.hostTime += 1'333'333;
            clock.advance(64.0 / 48000);
            {
                // Encloses process() alone. Frees count as well, because destroying an old route
                // snapshot on the render thread would be just as wrong as allocating there.
                test::AllocationGuard guard;
                router.process(cycle);
                renderAllocations += guard.count() + guard.freeCount();
            }
            cycles.fetch_add(1, std::memory_order_release);
        }
    });

    // Keeps the main-thread queue far from full, so that nothing queued may go missing.
    auto waitForTwoCycles = [&] {
        // The first cycle counted after this may have been under way already. The second began
        // later, so it has seen what was queued before the call.
        const std::uint64_t seen = cycles.load(std::memory_order_acquire);
        while (cycles.load(std::memory_order_acquire) < seen + 2)
            std::this_thread::yield();
    };

    // A fixed seed repeats the same operations on each run, though their timing against the render
    // thread still varies.
    std::mt19937 random(7);
    std::size_t keyboardOns = 0;
    std::size_t keyboardOffs = 0;
    std::size_t drained = 0;
    constexpr int operations = 20000;
    for (int i = 0; i < operations; ++i) {
        // Two iterations in a row share a note: 0 and 1 use note 0, 62 and 63 use note 31, 64
        // starts again at 0. Each note-on is thus followed by its own release.
        const auto note = std::uint8_t((i / 2) % 32);
        if (i % 2 == 0) {
            router.forwardFromMainThread(0x90, note, 90, 0);
            ++keyboardOns;
        } else {
            router.forwardFromMainThread(0x80, note, 0, 0);
            ++keyboardOffs;
        }
        if (i % 7 == 0) router.setHold(1, random() % 2 == 0);
        if (i % 13 == 0) {
            auto routes = stableRoutes();
            for (int slot = 3; slot < slotCount; ++slot) {
                if (random() % 2) {
                    // These instruments belong to the routes alone, so replacing a snapshot can
                    // destroy them, and that must not happen inside process().
                    routes.push_back(routeTo(slot, {}, std::make_shared<CountingInstrument>()));
                }
            }
            // With the order changed, held notes and hold states have to be matched by slot and
            // not by position in the list.
            std::shuffle(routes.begin(), routes.end(), random);
            router.publishRoutes(std::move(routes));
        }
        if (i % 5 == 0) router.drain([&](int) { ++drained; }, nullptr);
        if (i % 256 == 255) waitForTwoCycles();
    }
    // Hold goes off, and two cycles pass, before stop is set; otherwise the thread could end with
    // held notes not yet released.
    router.setHold(1, false);
    waitForTwoCycles();
    stop.store(true, std::memory_order_release);
    render.join();
    router.drain([&](int) { ++drained; }, nullptr);
    setDiagnosticSinkForTesting({});

    // Checked first, since a message lost to a full queue would also upset the counts below.
    EXPECT_EQ(router.droppedFromMainThread(), 0u);
    EXPECT_EQ(renderAllocations, 0u) << "process() allocated or freed";
    // Makes sure that the render thread really ran: at 16 notes a cycle this takes more than 62
    // cycles.
    EXPECT_GT(device.noteOns, 1000u);
    EXPECT_EQ(fromDevice->noteOns, device.noteOns);
    EXPECT_EQ(fromDevice->noteOffs, device.noteOffs);
    EXPECT_EQ(fromKeyboard->noteOns, keyboardOns);
    EXPECT_EQ(fromKeyboard->noteOffs, keyboardOffs);
    // Just the note-ons are compared, because hold changes when releases are sent and how many
    // there are.
    EXPECT_EQ(layered->noteOns, device.noteOns + keyboardOns);
    EXPECT_FALSE(layered->anySounding()) << "a note held on the layered slot was never released";
    EXPECT_FALSE(fromDevice->anySounding());
    EXPECT_GT(drained, 0u);
}

} // namespace
