/*
 * Checks how scheduled work is timed against the plug-in's run(), with and without the two being
 * kept apart. The test thread acts as the render thread: it enters the gate, schedules a value,
 * ends the run and leaves the gate, while a fake plug-in notes in atomic flags what its work()
 * sees. The value is echoed as a response, which reaches the plug-in through deliverResponses.
 * Keeping work apart is requested before the worker starts.
 */
#include "backends/lv2/Lv2Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

using namespace tessiro;

namespace {

// A plug-in's side of the worker: work() notes whether run() was under way, and can be held
// until the test lets it finish.
struct FakePlugin {
    std::atomic<bool> inRun{false};
    std::atomic<bool> started{false};
    std::atomic<bool> overlapped{false};
    // True by default, so work() finishes at once unless a test clears it first.
    std::atomic<bool> release{true};
    std::uint32_t answer = 0; // render thread

    // Static because LV2 calls it through a plain function pointer; the handle is the FakePlugin
    // given to the worker at its start. It looks for a run() both on entry and after being held,
    // so one that began in between and is still going is noticed too.
    static LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                                  LV2_Worker_Respond_Handle responder, uint32_t size,
                                  const void* data) {
        auto* self = static_cast<FakePlugin*>(handle);
        if (self->inRun.load()) self->overlapped.store(true);
        // Set after the overlap check above. A run that lasts until it sees this flag was
        // therefore still under way when the check was made.
        self->started.store(true);
        // Ends the hold after ten seconds even if the test never releases it, so the thread is not
        // stuck for good.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!self->release.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (self->inRun.load()) self->overlapped.store(true);
        return respond(responder, size, data);
    }
    static LV2_Worker_Status workResponse(LV2_Handle handle, uint32_t size, const void* data) {
        // Takes only an answer of exactly four bytes, so the copy cannot run past the field.
        if (size == sizeof(std::uint32_t))
            std::memcpy(&static_cast<FakePlugin*>(handle)->answer, data, size);
        return LV2_WORKER_SUCCESS;
    }
};

// The null entry is the optional end_run callback.
const LV2_Worker_Interface fakeInterface{&FakePlugin::work, &FakePlugin::workResponse, nullptr};

// Render thread: one run() of the plug-in that schedules `value` and then lasts a while.
void runScheduling(Lv2Worker& worker, Lv2RunGate& gate, FakePlugin& plugin, std::uint32_t value,
                   const std::function<bool()>& lastsUntil) {
    ASSERT_TRUE(gate.enter());
    plugin.inRun.store(true);
    LV2_Worker_Schedule* schedule = worker.scheduleFeature();
    ASSERT_EQ(schedule->schedule_work(schedule->handle, sizeof value, &value), LV2_WORKER_SUCCESS);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!lastsUntil() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Cleared before the gate is left: work that may start from then on would otherwise see a
    // run() that is already over and report an overlap.
    plugin.inRun.store(false);
    worker.endRun();
    gate.leave();
}

} // namespace

TEST(Lv2Worker, workKeptApartWaitsForItsRunToEndAndHoldsBackTheNextRunUntilItIsDone) {
    FakePlugin plugin;
    // Keeps work() from finishing, so that the gate can be tried while the work is certainly under
    // way.
    plugin.release.store(false);
    Lv2RunGate gate;
    Lv2Worker worker("Fake");
    worker.keepWorkApartFromRun(gate);
    worker.start(&fakeInterface, &plugin);
    Lv2Worker::RenderScope rendering;

    // Long enough for a worker that would not wait to start the work beside this run().
    const auto runEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    runScheduling(worker, gate, plugin, 7,
                  [&] { return std::chrono::steady_clock::now() >= runEnds; });
    EXPECT_FALSE(plugin.started.load()) << "the work waited for the run() that scheduled it";

    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!plugin.started.load() && std::chrono::steady_clock::now() < started)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_FALSE(gate.enter()) << "no run() while the work is under way";
    plugin.release.store(true);

    bool ran = false;
    const auto done = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The gate refuses until the work has finished. The successful attempt leaves it entered,
    // which the leave() further down balances.
    while (!(ran = gate.enter()) && std::chrono::steady_clock::now() < done)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(ran);
    // Calls workResponse on this thread, so the plain `answer` field can be read straight
    // afterwards.
    worker.deliverResponses();
    EXPECT_EQ(plugin.answer, 7u) << "the first run() after the work gets its response";
    worker.endRun();
    gate.leave();
    EXPECT_FALSE(plugin.overlapped.load());
    worker.stop();
}

TEST(Lv2Worker, anOrdinaryPluginsWorkRunsBesideRun) {
    FakePlugin plugin;
    Lv2RunGate gate;
    Lv2Worker worker("Fake");
    worker.start(&fakeInterface, &plugin);
    Lv2Worker::RenderScope rendering;
    // The run lasts until the work has started, which makes the overlap certain instead of a
    // matter of timing.
    runScheduling(worker, gate, plugin, 3, [&] { return plugin.started.load(); });
    EXPECT_TRUE(plugin.overlapped.load()) << "LV2 allows it, and it costs no silence";
    // This worker was never tied to the gate, so its work does not close it.
    EXPECT_TRUE(gate.enter());
    gate.leave();
    worker.stop();
}
