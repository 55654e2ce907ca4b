#include "backends/bridge/BridgeInstance.h"
#include "backends/lv2/Lv2Instance.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

constexpr const char* loadGateUri = "urn:tessiro:fixture:load-gate";
constexpr const char* loadGateVariable = "TESSIRO_TEST_LOAD_GATE";

// A FIFO that a plug-in reads until the test closes its end: the test sees the plug-in come in
// (the other end is open) and lets it out. Should the test be held up by the plug-in, the gate
// opens by itself after a deadline that only such a fault reaches, and says so.
class Gate {
public:
    explicit Gate(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::remove(path_);
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (released_.wait_for(lock, std::chrono::seconds(30), [&] { return done_; })) return;
            forced_ = true;
            if (writer_ < 0) writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            closeLocked({});
        });
    }
    ~Gate() {
        release();
        watchdog_.join();
        std::filesystem::remove(path_);
    }
    const std::filesystem::path& path() const { return path_; }

    // True once the plug-in holds the other end; `pump` runs meanwhile (at most 20 s).
    bool waitForEntry(const std::function<void()>& pump) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                if (done_) return false;
                // Without a reader this fails (ENXIO) instead of waiting.
                writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer_ >= 0) return true;
                if (errno != ENXIO) return false;
            }
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lets the plug-in out with `bytes` to read.
    void release(const std::string& bytes = {}) {
        std::lock_guard lock(mutex_);
        closeLocked(bytes);
    }
    bool forced() {
        std::lock_guard lock(mutex_);
        return forced_;
    }

private:
    void closeLocked(const std::string& bytes) {
        if (writer_ >= 0) {
            fcntl(writer_, F_SETFL, fcntl(writer_, F_GETFL) & ~O_NONBLOCK);
            for (std::size_t at = 0; at < bytes.size();) {
                ssize_t wrote = write(writer_, bytes.data() + at, bytes.size() - at);
                if (wrote <= 0 && errno != EINTR) break;
                if (wrote > 0) at += std::size_t(wrote);
            }
            close(writer_);
            writer_ = -1;
        }
        done_ = true;
        released_.notify_all();
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable released_;
    int writer_ = -1;
    bool done_ = false;
    bool forced_ = false;
    std::thread watchdog_;
};

// The fields of /proc/PID/smaps_rollup, in bytes.
std::map<std::string, std::uint64_t> rollupOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::map<std::string, std::uint64_t> fields;
    std::string name;
    std::uint64_t kilobytes = 0;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (words >> name >> kilobytes >> unit && unit == "kB" && name.ends_with(':')) {
            fields[name.substr(0, name.size() - 1)] = kilobytes * 1024;
        }
    }
    return fields;
}

// The host on a simulated device with real LV2 instruments, keeping setups ready.
class HostLv2Ready : public HostFixture {
protected:
    HostLv2Ready() { pluginHost = &sharedHost(); }

    std::string idOfUri(const std::string& uri) {
        for (const auto& p : host->plugins.get()) {
            if (p.componentDescription.uri == uri) return p.id;
        }
        ADD_FAILURE() << uri << " is not in the catalogue";
        return {};
    }

    // Instances are made on worker threads: the main loop runs until `done` (at most 20 s).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            loop.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    SlotConfig on(const std::string& uri, int channel) {
        SlotConfig config;
        config.pluginID = idOfUri(uri);
        config.channel = channel;
        return config;
    }

    static PlistDictionary synthSound(float level) {
        auto synth = createInstance(testSynthUri);
        EXPECT_TRUE(synth && synth->setControlValue("level", level));
        return synth ? synth->fullState().value_or(PlistDictionary{}) : PlistDictionary{};
    }

    // The sampler's sound with the file at `path`, which must hold a sample meanwhile.
    static std::optional<PlistDictionary> samplerSound(const std::string& path) {
        auto sampler = createInstance(samplerUri);
        if (!sampler || !sampler->editor()->setFileParameter(samplerFileUri, path)) return {};
        EXPECT_TRUE(renderUntil(*sampler, [&] {
            return sampler->editor()->fileParameterValue(samplerFileUri) == path;
        }));
        return sampler->fullState();
    }

    std::optional<float> levelIn(int slot) {
        auto* lv2 = dynamic_cast<Lv2Instance*>(host->slot(slot).unit().get());
        return lv2 ? lv2->controlValue("level") : std::nullopt;
    }
};

} // namespace

TEST_F(HostLv2Ready, aSoundChangeIsRecalledWhileAnotherSetupsInstrumentIsStillInItsPlugInsCode) {
    struct Case {
        const char* name;
        const char* uri;
        bool readsOnRestore; // else it stays in instantiate()
    };
    for (const Case& c : {Case{"instantiating", loadGateUri, false},
                          Case{"reading its sample as its sound is restored", samplerUri, true}}) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const std::filesystem::path samples = dir / "samples";
        std::filesystem::create_directories(samples);
        const std::string samplePath = (samples / "tone.wav").string();
        writeSineWav(samplePath, 261.63, 0.5);
        std::ifstream wav(samplePath, std::ios::binary);
        const std::string wavBytes(std::istreambuf_iterator<char>(wav), {});
        std::optional<PlistDictionary> slowSound;
        if (c.readsOnRestore) {
            slowSound = samplerSound(samplePath);
            ASSERT_TRUE(slowSound);
        }
        // The sampler finds a FIFO where its file was; the gate fixture is told of one.
        Gate gate(c.readsOnRestore ? std::filesystem::path(samplePath) : samples / "gate");
        if (!c.readsOnRestore) setenv(loadGateVariable, gate.path().c_str(), 1);

        auto& h = make();
        // Setup 2 keeps slot 1's instrument with another sound and adds the slow one; setup 3
        // has only slot 1's sound changed.
        auto write = [&](int place, std::vector<SetupSlot> slots) {
            ASSERT_TRUE(writeSetup(dir.path(), place, SetupFile{"Setup", std::move(slots)}));
        };
        write(0, {{on(testSynthUri, 1), synthSound(0.2f)}});
        write(1, {{on(testSynthUri, 1), synthSound(0.5f)}, {on(c.uri, 2), slowSound}});
        write(2, {{on(testSynthUri, 1), synthSound(0.8f)}});
        h.setupNames.set(loadSetupNames(dir.path()));
        h.clickSetup(0);
        h.start();
        ASSERT_TRUE(pumpUntil([&] { return h.slot(0).status.get() == SlotStatus::running(); }));
        ASSERT_TRUE(gate.waitForEntry([&] { loop.runPending(); }));

        // The recall is over while setup 2's instrument is still inside its plug-in's code.
        h.clickSetup(2);
        EXPECT_EQ(h.activeSetup.get(), 2);
        EXPECT_EQ(levelIn(0), 0.8f);
        EXPECT_FALSE(gate.forced()) << "the recall waited for the preparation";
        EXPECT_FALSE(h.readySetups().readyMemory.get()[1]);

        gate.release(wavBytes);
        ASSERT_TRUE(pumpUntil([&] { return h.readySetups().readyMemory.get()[1].has_value(); }));
        h.clickSetup(1);
        EXPECT_TRUE(logged("Gotowe instrumenty weszły w jednym cyklu: 1"));
        EXPECT_EQ(levelIn(0), 0.5f);
        EXPECT_EQ(h.slot(1).status.get(), SlotStatus::running());
        if (c.readsOnRestore) {
            auto* sampler = dynamic_cast<Lv2Instance*>(h.slot(1).unit().get());
            ASSERT_TRUE(sampler);
            EXPECT_TRUE(soundsMiddleC(*sampler)); // with the sample it read on the way
        }
        host.reset();
        unsetenv(loadGateVariable);
    }
}

TEST_F(HostLv2Ready, aReadyInstanceInItsOwnProcessCountsWhatThatProcessHoldsAndTheBudgetGoesBy) {
    // Setups 2 and 3 each an ePiano in a process of its own.
    auto writeSetups = [&] {
        SlotConfig apart = on(ePianoUri, 1);
        apart.ownProcess = true;
        ASSERT_TRUE(writeSetup(dir.path(), 0, SetupFile{"Synth", {{on(testSynthUri, 1), {}}}}));
        ASSERT_TRUE(writeSetup(dir.path(), 1, SetupFile{"Piano", {{apart, {}}}}));
        ASSERT_TRUE(writeSetup(dir.path(), 2, SetupFile{"Piano too", {{apart, {}}}}));
    };
    auto startOnFirst = [&] {
        auto& h = make();
        writeSetups();
        h.setupNames.set(loadSetupNames(dir.path()));
        h.clickSetup(0);
        h.start();
        return &h;
    };

    TessiroManager* h = startOnFirst();
    auto ready = [&](int place) { return h->readySetups().readyMemory.get()[std::size_t(place)]; };
    ASSERT_TRUE(pumpUntil([&] { return ready(1) && ready(2); }));
    const std::uint64_t measured = *ready(1);
    // Its process holds the plug-in, what it allocated and a world of its own.
    EXPECT_GT(measured, ReadySetups::leastInstanceMemory);
    EXPECT_GT(*ready(2), ReadySetups::leastInstanceMemory);
    EXPECT_EQ(h->readySetups().totalMemory.get(), measured + *ready(2));
    const std::string shown = "Zestaw 2 gotowy w pamięci: 1 instr., " +
                              std::to_string((measured + (1 << 19)) >> 20) + " MB";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with(shown);
    })) << shown;
    // Recalled, the same process as the kernel sees it: at least what is its alone, at most
    // all it touches.
    h->clickSetup(1);
    auto* bridge = dynamic_cast<BridgeInstance*>(h->slot(0).unit().get());
    ASSERT_TRUE(bridge);
    const auto kernel = rollupOf(bridge->processId());
    ASSERT_TRUE(kernel.count("Rss") && kernel.count("Private_Dirty"));
    EXPECT_GE(double(measured), 0.8 * double(kernel.at("Private_Dirty")));
    EXPECT_LE(double(measured), 1.2 * double(kernel.at("Rss")));

    // Room for one such process and a half: the farther setup loads on recall.
    prefs.setInt(ReadySetups::budgetKey, std::int64_t(measured + measured / 2));
    lines.clear();
    h = startOnFirst();
    ASSERT_TRUE(pumpUntil([&] {
        return ready(1) && logged("Zestaw 3 załaduje się po wybraniu: budżet pamięci " +
                                  std::to_string((measured + measured / 2 + (1 << 19)) >> 20) +
                                  " MB nie starczy");
    }));
    EXPECT_FALSE(ready(2));
}
