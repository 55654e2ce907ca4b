/*
 * Drives plug-in loading with simulated plug-ins that answer late, fail or refuse a format, and
 * checks slot status, log lines, load requests and state files. A load finishes in two stages: the
 * plug-in's answer arrives, then the main loop runs the work that attaches it, so the tests run
 * the loop before they look. Two tests add a real second thread, one to complete a load away from
 * the main thread and one to render during plug-in swaps.
 */
#include "setups/SetupFormat.h"
#include "unit/support/HostFixture.h"
#include "util/AtomicFile.h"
#include "util/PlistCodec.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {
class PluginLoadingTest : public HostFixture {};
} // namespace

TEST_F(PluginLoadingTest, aCompletionArrivingAfterThePluginChangedIsDropped) {
    auto slow = component(0x534C4F57, "Acme", "Slow");
    // Such a plug-in leaves its request open until completePending(), which lets a test change the
    // slot in between.
    plugins.addInstrument(slow, SimPluginBehaviour::answeringLater());
    auto& h = make();
    h.slot(0).setPluginID(idOf(slow));
    h.start();
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::loading());

    // The slot moves on while the first request is still open, so two loads are under way for the
    // same slot.
    h.slot(0).setPluginID(idOf(piano));
    loop.runPending();
    ASSERT_EQ(h.slot(0).status.get(), SlotStatus::running());
    auto* attached = h.slot(0).unit().get();

    // The late answer must change nothing: the unit is compared by address, so even an exchange
    // for an equal instance would show.
    plugins.completePending();
    loop.runPending();
    EXPECT_EQ(h.slot(0).unit().get(), attached);
    EXPECT_EQ(h.slot(0).loadedName.get(), "Acme: Piano");
}

TEST_F(PluginLoadingTest, stoppingWhileLoadingLeavesTheSlotIdleAndDropsTheLateInstance) {
    auto slow = component(0x534C4F57, "Acme", "Slow");
    plugins.addInstrument(slow, SimPluginBehaviour::answeringLater());
    auto& h = make();
    h.slot(1).setPluginID(idOf(slow));
    h.start();
    // Stopping sets the slot idle at once, without waiting for the open request. The late answer
    // must not bring the slot back to life.
    h.stop();
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::idle());
    plugins.completePending();
    loop.runPending();
    EXPECT_FALSE(h.slot(1).unit());
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::idle());
}

TEST_F(PluginLoadingTest, anInProcessFailureIsRetriedOutOfProcessWithTheTwoDiagnosticLines) {
    auto flaky = component(0x464C4B59, "Acme", "Flaky");
    plugins.addInstrument(flaky, SimPluginBehaviour::failingInProcess());
    auto& h = make();
    h.slot(1).setPluginID(idOf(flaky));
    startAndLoad();
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::running());
    EXPECT_TRUE(logged("Slot 2: w procesie się nie udało, próba poza procesem…"));
    EXPECT_TRUE(logged("Slot 2: Acme: Flaky (osobny proces)"));
    // Requests are recorded in order: first the attempt in process, then the retry in a process of
    // its own.
    ASSERT_EQ(plugins.requests().size(), 2u);
    EXPECT_FALSE(plugins.requests()[0].outOfProcess);
    EXPECT_TRUE(plugins.requests()[1].outOfProcess);
}

TEST_F(PluginLoadingTest, failingEverywhereShowsTheErrorOrAGenericText) {
    auto broken = component(0x42524B4E, "Acme", "Broken");
    auto silent = component(0x534C4E54, "Acme", "Silent");
    plugins.addInstrument(broken, SimPluginBehaviour::failingEverywhere("Bundle is damaged"));
    plugins.addInstrument(silent, SimPluginBehaviour::failingEverywhere());
    auto& h = make();
    h.slot(0).setPluginID(idOf(broken));
    h.slot(1).setPluginID(idOf(silent));
    // No plug-in with this identifier is registered, so the slot fails with its own text rather
    // than with a plug-in's error.
    h.slot(2).setPluginID("00000000-00000000-00000000");
    startAndLoad();
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::failed("Bundle is damaged"));
    // This plug-in fails without giving a reason, so the generic text stands in for it.
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::failed("Couldn't load"));
    EXPECT_EQ(h.slot(2).status.get(), SlotStatus::failed("Plug-in not available on this computer"));
    EXPECT_TRUE(logged("Slot 1: błąd ładowania Bundle is damaged"));
}

TEST_F(PluginLoadingTest, theInProcessReasonStaysBesideTheOutOfProcessOneInStatusAndLine) {
    auto soSynth = component(0x534F5359, "Acme", "So");
    auto behaviour = SimPluginBehaviour::failingEverywhere("library: undefined symbol: x");
    // The two attempts get different errors. When they differ, the status joins them with a dash,
    // the in-process reason first, so that neither hides the other.
    behaviour.outOfProcessError = "The bridge gave up";
    plugins.addInstrument(soSynth, behaviour);
    auto& h = make();
    h.slot(0).setPluginID(idOf(soSynth));
    startAndLoad();
    EXPECT_EQ(h.slot(0).status.get(),
              SlotStatus::failed("library: undefined symbol: x – The bridge gave up"));
    EXPECT_TRUE(logged("Slot 1: w procesie się nie udało, próba poza procesem…"));
    EXPECT_TRUE(logged("Slot 1: błąd ładowania library: undefined symbol: x – The bridge gave up"));
}

TEST_F(PluginLoadingTest, inASandboxAPluginThatIsNotSandboxSafeGoesOutOfProcessAtOnce) {
    auto unsafe = component(0x554E5346, "Acme", "Unsafe");
    unsafe.sandboxSafe = false;
    plugins.addInstrument(unsafe);
    // The setting is static and outlives this host. It is cleared before the assertions below,
    // because a failing ASSERT leaves the test at once and would otherwise pass the setting on to
    // later tests.
    Catalogue::setSandboxedForTesting(true);
    auto& h = make();
    h.slot(0).setPluginID(idOf(unsafe));
    h.slot(1).setPluginID(idOf(piano));
    startAndLoad();
    Catalogue::setSandboxedForTesting(std::nullopt);
    // One request per slot: the first plug-in skips the attempt in process altogether, while the
    // ordinary one still loads in process inside the sandbox.
    ASSERT_EQ(plugins.requests().size(), 2u);
    EXPECT_TRUE(plugins.requests()[0].outOfProcess);
    EXPECT_FALSE(plugins.requests()[1].outOfProcess);
    EXPECT_TRUE(logged("Piaskownica (sandbox): WŁĄCZONA"));
}

TEST_F(PluginLoadingTest, aPluginThatRefusesTheStreamFormatStillPlaysWithALine) {
    auto picky = component(0x5049434B, "Acme", "Picky");
    plugins.addInstrument(picky, SimPluginBehaviour::refusingFormat());
    auto& h = make();
    h.slot(0).setPluginID(idOf(picky));
    startAndLoad();
    // A refused stream format is not a load failure. The slot runs, and the line says that the
    // mixer converts the rate.
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::running());
    EXPECT_TRUE(logged("Slot 1: wtyczka nie przyjęła 48000.0 Hz – mikser przeliczy"));
}

TEST_F(PluginLoadingTest, stateFilesAreNumberedFromOneAndDeletedWhenThePluginChanges) {
    auto& h = make();
    h.slot(2).setPluginID(idOf(piano));
    startAndLoad();
    // The state file is checked after the stop. Slots count from 0 in code and from 1 in file
    // names, so slot(2) gives slot-3.plist, and a slot without a plug-in leaves no file.
    h.stop();
    auto file = dir.path() / "slot-3.plist";
    ASSERT_TRUE(std::filesystem::exists(file));
    auto dict = decodePlistDictionary(*readWholeFile(file));
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->count("level"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "slot-1.plist"));

    // The old file goes at the change itself, with no load or unload to trigger it. Kept, it would
    // offer the piano's state to the organ.
    h.slot(2).setPluginID(idOf(organ)); // while stopped
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PluginLoadingTest, anUninstalledPluginKeepsItsIdentifierAndStateFile) {
    auto gone = component(0x474F4E45, "Acme", "Gone");
    auto& first = make();
    (void)first;
    SlotConfig c;
    c.pluginID = idOf(gone);
    c.channel = 1;
    std::string json = encodeSlotConfigs({c});
    // The preference and the state file are put in place before the next make(), whose host reads
    // them as left by an earlier launch.
    prefs.setData("slots", Bytes(json.begin(), json.end()));
    PlistDictionary state{{"level", 0.33}, {"tuning", 0.0}};
    ASSERT_TRUE(
        writeFileAtomically(dir.path() / "slot-1.plist", *encodeBinaryPlist(PlistValue(state))));
    auto& h = make();
    startAndLoad();
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::failed("Plug-in not available on this computer"));
    // Neither the failed load nor the stop may touch the identifier or the file, since both are
    // needed to restore the sound once the plug-in is back.
    h.stop();
    EXPECT_EQ(h.slot(0).pluginID.get(), idOf(gone));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "slot-1.plist"));

    // Reinstalled: the next start restores its sound.
    plugins.addInstrument(gone);
    auto& again = make();
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    // The level comes from the file written above, so it passed unharmed through a whole start and
    // stop without the plug-in.
    EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.33);
    (void)again;
}

TEST_F(PluginLoadingTest, whenTheRetryFailsTooTheSlotShowsBothReasons) {
    auto needy = component(0x4E454544, "Acme", "Needy");
    SimPluginBehaviour behaviour = SimPluginBehaviour::failingEverywhere("Needs feature X");
    behaviour.outOfProcessError = "Out-of-process hosting is not available yet";
    plugins.addInstrument(needy, behaviour);
    auto& h = make();
    h.slot(0).setPluginID(idOf(needy));
    startAndLoad();
    EXPECT_EQ(h.slot(0).status.get(),
              SlotStatus::failed("Needs feature X – Out-of-process hosting is not available yet"));
}

namespace {

// Notes the thread its destructor runs on.
class ThreadNotingInstrument final : public SimInstrument {
public:
    // Keeps a reference to the caller's variable, since the note has to be readable after the
    // instrument is gone. The variable must outlive the instrument.
    explicit ThreadNotingInstrument(std::optional<std::thread::id>& destroyedOn)
        : destroyedOn_(destroyedOn) {}
    ~ThreadNotingInstrument() override { destroyedOn_ = std::this_thread::get_id(); }

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        std::fill_n(left, frames, 0.f);
        std::fill_n(right, frames, 0.f);
    }

private:
    std::optional<std::thread::id>& destroyedOn_;
};

// A main loop whose post() from another thread returns only once the main thread has run the
// task and let it go, as a quick main thread may well do before the poster's code ends.
class HandOverLoop final : public MainLoop {
public:
    explicit HandOverLoop(SimMainLoop& inner) : inner_(inner) {}

    void post(std::function<void()> fn) override {
        // On the main thread the task goes straight to the inner loop. Waiting here would block
        // for good, because the main thread is the one that serves handed-over tasks.
        if (std::this_thread::get_id() == mainThread_) return inner_.post(std::move(fn));
        std::unique_lock lock(mutex_);
        task_ = std::move(fn);
        changed_.notify_all();
        // The wait gives up the mutex, which lets serveOne() take the task. The condition also
        // covers a task that was taken before the wait began.
        changed_.wait(lock, [&] { return !task_; });
    }
    TaskId postAfter(double seconds, std::function<void()> fn) override {
        return inner_.postAfter(seconds, std::move(fn));
    }
    TaskId startTimer(double interval, std::function<void()> fn) override {
        return inner_.startTimer(interval, std::move(fn));
    }
    void cancel(TaskId id) override { inner_.cancel(id); }

    // Main thread: runs the task another thread hands over, and lets it go.
    void serveOne() {
        std::unique_lock lock(mutex_);
        // The time limit turns a post that does not come into a failed test instead of one that
        // hangs.
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [&] { return bool(task_); }));
        std::function<void()> task = std::move(task_);
        task_ = nullptr;
        lock.unlock();
        task();
        // Drops the closure, and with it whatever it owns, on this thread and before the poster is
        // notified. An instance held by the closure is thus destroyed here.
        task = nullptr;
        lock.lock();
        changed_.notify_all();
    }

private:
    SimMainLoop& inner_;
    // Taken when the loop is constructed, so it must be constructed on the main thread.
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
};

} // namespace

TEST_F(PluginLoadingTest, anInstanceNobodyWantsAnyMoreIsDestroyedOnTheMainThread) {
    // Declared before the host and the behaviour that refer to it, so it is still there when they
    // are destroyed.
    std::optional<std::thread::id> destroyedOn;
    auto noting = component(0x4E4F5445, "Acme", "Noting");
    SimPluginBehaviour behaviour = SimPluginBehaviour::making(
        [&](double) { return std::make_unique<ThreadNotingInstrument>(destroyedOn); });
    behaviour.delayed = true;
    plugins.addInstrument(noting, behaviour);
    HandOverLoop handOver(loop);
    // Built by hand rather than with make(), so that the host gets the handing-over loop as its
    // main loop.
    TessiroManager h(Platform{handOver, clock, prefs, audio, midi, plugins, dialogs, desktop,
                              dir.path(), [this](int s) { exitStatus = s; }, &process,
                              dir / "Recordings"});
    h.slot(0).setPluginID(idOf(noting));
    h.start();
    h.slot(0).setPluginID(idOf(piano)); // the instance on its way is no longer wanted

    std::thread worker([&] { plugins.completeNext(); });
    // Has to come before join(): the worker is held in post() until its task is served, so joining
    // first would leave both threads waiting for each other.
    handOver.serveOne();
    worker.join();
    ASSERT_TRUE(destroyedOn);
    EXPECT_EQ(*destroyedOn, std::this_thread::get_id());
}

TEST_F(PluginLoadingTest, aMutedSlotIsNeverHeardAtFullLevelWhileItsPlugInArrives) {
    auto loud = component(0x4C4F5544, "Acme", "Loud");
    plugins.addInstrument(loud, SimPluginBehaviour::making([](double) {
                              return std::make_unique<ConstantInstrument>(1.f);
                          }));
    auto& h = make();
    h.slot(0).setMuted(true);
    h.start();
    std::atomic<bool> done{false};
    // Atomic because the render thread writes it while the main thread reads it in the loop
    // condition. With a single writer, the separate load and store lose no peak.
    std::atomic<float> loudest{0};
    // Cycles run all the while, so that one may fall between any two steps of attaching.
    std::thread renderThread([&] {
        while (!done.load()) {
            audio.runCycle(16);
            for (std::uint32_t f = 0; f < 16; ++f)
                loudest.store(std::max(loudest.load(), std::abs(audio.outputLeft()[f])));
        }
    });
    // The organ in between makes each round attach the loud plug-in anew, which gives the render
    // thread up to 300 chances to fall between two steps. The loop ends early once something loud
    // was heard, as the test has failed by then.
    for (int i = 0; i < 300 && loudest.load() < 0.5f; ++i) {
        h.slot(0).setPluginID(idOf(loud));
        loop.runPending();
        h.slot(0).setPluginID(idOf(organ));
        loop.runPending();
    }
    done.store(true);
    // Joined before the final check, so that the last cycle is counted too. The plug-in puts out a
    // constant 1, so a single unmuted cycle would lie far above the limit.
    renderThread.join();
    EXPECT_LT(loudest.load(), 1e-3f);
}

TEST_F(PluginLoadingTest,
       aSlotSetToRunInItsOwnProcessMovesThereWithItsSoundAndThePreferenceMovesAll) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(1).setPluginID(idOf(piano));
    startAndLoad();
    ASSERT_EQ(plugins.requests().size(), 2u);
    EXPECT_FALSE(plugins.requests()[0].outOfProcess);
    // A value other than the default, so a move that started a fresh instance without carrying the
    // state over would show.
    sineIn(0)->setTuning(-30);

    h.slot(0).setOwnProcess(true);
    loop.runPending();
    // The requests are counted through the whole test: two at the start, one for the moved slot,
    // one for slot 1 when the preference changes, and two more after the restart.
    ASSERT_EQ(plugins.requests().size(), 3u);
    EXPECT_TRUE(plugins.requests()[2].outOfProcess);
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::running());
    ASSERT_TRUE(sineIn(0));
    EXPECT_EQ(sineIn(0)->tuning(), -30) << "the move lost the sound";
    EXPECT_TRUE(h.slot(0).config().ownProcess);

    // Every other loaded plug-in follows the preference; slot 0 is there already.
    h.setAllInOwnProcess(true);
    loop.runPending();
    ASSERT_EQ(plugins.requests().size(), 4u);
    EXPECT_TRUE(plugins.requests()[3].outOfProcess);
    EXPECT_TRUE(prefs.boolean(PluginLoading::allInOwnProcessKey));
    h.stop();
    startAndLoad();
    ASSERT_EQ(plugins.requests().size(), 6u);
    EXPECT_TRUE(plugins.requests()[4].outOfProcess && plugins.requests()[5].outOfProcess);
}
