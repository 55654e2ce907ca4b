/*
 * Drives the host through setup recalls whose instruments may have been instantiated ahead of the
 * click, and checks what was made, what sounds and what is left behind. A test writes setup files,
 * publishes their names, clicks a place, starts the engine and runs the simulated loop so that
 * background work finishes. Then it clicks another place and compares instance counts, instance
 * pointers, log lines and reported memory. Preferences and plug-in behaviour are set before make()
 * where a case depends on them. Places and slots count from zero in the code but from one in the
 * log.
 */
#include "setups/SetupFormat.h"
#include "setups/SetupStore.h"
#include "unit/support/HostFixture.h"
#include "util/PlistCodec.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The shift is done in int, where it fits, but the constant is 64-bit, so products such as 250 *
// megabyte are computed in 64 bits.
constexpr std::uint64_t megabyte = 1 << 20;

class ReadySetupsTest : public HostFixture {
protected:
    // Everything not set here keeps its default, so two configurations differ only in plug-in and
    // channel unless a test changes more.
    SlotConfig on(const PluginComponent& c, int channel) {
        SlotConfig config;
        config.pluginID = idOf(c);
        config.channel = channel;
        return config;
    }
    // The level is what tells sounds apart: tests read it back from an instance to learn which
    // file's sound reached it.
    static PlistDictionary sound(double level) { return {{"level", level}, {"tuning", 0.0}}; }

    void write(int place, std::string name,
               std::vector<std::pair<SlotConfig, std::optional<PlistDictionary>>> slots) {
        SetupFile f{std::move(name), {}};
        for (auto& [c, s] : slots)
            f.slots.push_back({c, s});
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_TRUE(writeSetup(dir.path(), place, f));
    }

    // Setup 1: a piano in slots 1 and 2. Setup 2: organs there, and a piano in slot 3.
    void writeTwoSetups() {
        write(0, "Pianos", {{on(piano, 1), sound(0.2)}, {on(piano, 2), sound(0.3)}});
        write(1, "Organs",
              {{on(organ, 1), sound(0.7)}, {on(organ, 2), sound(0.8)}, {on(piano, 3), sound(0.5)}});
    }

    // The order matters: names are published before the click so that the place is known as
    // filled, and the click comes before the start so that the engine loads that setup's
    // instruments. The last runPending() lets the ready instances of other places be made.
    void startOn(int place) {
        host->setupNames.set(loadSetupNames(dir.path()));
        host->clickSetup(place);
        startAndLoad();
        loop.runPending();
    }

    // The render thread moves on and the main loop collects what it let go of.
    void cycleAndCollect() {
        audio.runCycle(64);
        loop.advance(0.2);
    }

    // No value means the file could not be opened, while an empty file gives an empty string.
    // Binary mode keeps the bytes as they are on disk.
    std::optional<std::string> fileText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Everything a recall leaves behind that a user or a file could tell apart.
    struct Outcome {
        std::vector<std::string> slots;
        std::map<std::string, std::optional<std::string>> files;
        bool operator==(const Outcome&) const = default;
    };
    // Flattens the host's state into strings so that two runs can be compared byte for byte. Each
    // slot becomes configuration, loaded name, status kind, running state and kept state, joined
    // by "|", with "-" where there is no state to encode.
    Outcome outcome() {
        Outcome o;
        for (auto& s : host->slots()) {
            auto state = s->unit() ? s->unit()->fullState() : std::nullopt;
            auto encoded = state ? encodeBinaryPlist(*state) : std::nullopt;
            auto saved = s->savedState() ? encodeBinaryPlist(*s->savedState()) : std::nullopt;
            o.slots.push_back(encodeSlotConfigs({s->config()}) + "|" + s->loadedName.get() + "|" +
                              std::to_string(int(s->status.get().kind)) + "|" +
                              (encoded ? std::string(encoded->begin(), encoded->end()) : "-") +
                              "|" + (saved ? std::string(saved->begin(), saved->end()) : "-"));
        }
        // Keys are relative to the test folder, so they name the same file in both runs, and a
        // file present in only one run shows up as a difference.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.is_regular_file()) {
                o.files[std::filesystem::relative(entry.path(), dir.path()).string()] =
                    fileText(entry.path());
            }
        }
        // Preferences share the map with the files under keys of their own. A missing "slots"
        // entry is kept as no value, which differs from an empty one.
        auto slotsPref = prefs.data("slots");
        o.files["preference slots"] =
            slotsPref
                ? std::optional<std::string>(std::string(slotsPref->begin(), slotsPref->end()))
                : std::nullopt;
        o.files["preference activeSetup"] = std::to_string(prefs.integer("activeSetup"));
        return o;
    }
};

} // namespace

// Setup 1 needs two instances and setup 2 three, so five are made before the click and the count
// must stay at five through both recalls.
TEST_F(ReadySetupsTest, aRecallSwapsEveryDifferingSlotAtOneCycleBoundaryAndTheNextNoteSoundsThere) {
    auto& h = make();
    writeTwoSetups();
    startOn(0);
    // Made in the background, once each, and never rendered while waiting.
    ASSERT_EQ(plugins.instantiationCount(), 5u);
    auto live = plugins.liveInstances();
    ASSERT_EQ(live.size(), 5u);
    // The first two live instances belong to the playing setup; the remaining three wait for setup
    // 2, in slot order.
    std::vector<SimInstrument*> ready(live.begin() + 2, live.end());
    audio.runCycle(64);
    for (auto* r : ready)
        EXPECT_EQ(r->renderCalls(), 0u);
    EXPECT_TRUE(logged("Zestaw 2 gotowy w pamięci: 3 instr., 3 MB, 0 ms"));
    ASSERT_TRUE(h.readySetups().readyMemory.get()[1]);
    auto* oldPiano = sineIn(0);
    // Taken just before the click, so that the check below can demand exactly one more render of
    // the replaced piano.
    const auto oldRenders = oldPiano->renderCalls();

    h.clickSetup(1);
    EXPECT_EQ(plugins.instantiationCount(), 5u); // nothing loads
    EXPECT_TRUE(logged("Gotowe instrumenty weszły w jednym cyklu: 3"));
    // Neither the loop nor a cycle has run since the click, so the slots must already hold the
    // ready instances and say they are running.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.slot(i).unit().get(), ready[std::size_t(i)]) << i;
        EXPECT_EQ(h.slot(i).status.get(), SlotStatus::running()) << i;
    }
    EXPECT_EQ(h.slot(0).loadedName.get(), "Acme: Organ");
    EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.7);
    EXPECT_DOUBLE_EQ(sineIn(2)->level(), 0.5);

    // A note-on for key 60 at frame 10 of a 64-frame cycle. Frame 20 is examined below because it
    // lies after the note's start in that same cycle.
    audio.runCycle(64, {{10, 0, 0x90, 60, 100}});
    // All three came in with the same cycle, and the note played in it from the new organ.
    for (auto* r : ready)
        EXPECT_EQ(r->renderCalls(), 1u);
    ASSERT_EQ(ready[0]->receivedMidi().size(), 1u);
    EXPECT_EQ(ready[0]->receivedMidi()[0].frame, 10u);
    EXPECT_GT(std::abs(audio.outputLeft()[20]), 0.f);
    // The piano it replaced rings out, silent as it was, and gets no new note.
    EXPECT_EQ(oldPiano->renderCalls(), oldRenders + 1);
    EXPECT_TRUE(oldPiano->receivedMidi().empty());

    // Once their tails have ended, the pianos it replaced are setup 1's ready instances: going
    // back is instant too.
    for (int i = 0; i < 100; ++i)
        audio.runCycle(64);
    // The cycles above rendered 6400 frames for the tails. One more cycle and collection follow
    // before the counts are checked.
    loop.advance(0.2);
    cycleAndCollect();
    // Three instances play and the two pianos wait again: they were kept, not destroyed and made
    // anew.
    EXPECT_EQ(plugins.liveInstances().size(), 5u);
    EXPECT_GE(oldPiano->resets(), 1); // no voice of the last phrase waits in it
    h.clickSetup(0);
    EXPECT_EQ(plugins.instantiationCount(), 5u);
    EXPECT_EQ(sineIn(0), oldPiano);
    // Setup 1 fills only two slots, so going back must also empty the third.
    EXPECT_EQ(h.slot(2).status.get(), SlotStatus::empty());
}

TEST_F(ReadySetupsTest, aRecallOfReadySetupsEndsExactlyAsARecallWithoutThem) {
    std::vector<Outcome> outcomes;
    for (KeepSetupsReady keep : {KeepSetupsReady::off, KeepSetupsReady::all}) {
        SCOPED_TRACE(int(keep));
        // The old host goes first, so that it no longer exists when its folder and preferences are
        // replaced.
        host.reset();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        prefs = MemoryPreferences{};
        prefs.setInt(ReadySetups::keepKey, int(keep));
        make();
        writeTwoSetups();
        startOn(0);
        host->clickSetup(1);
        loop.runPending();
        cycleAndCollect();
        // Ready or loaded at the click, the same instances were made.
        EXPECT_EQ(plugins.instantiationCount(), 5u);
        // This test does not clear the log between passes. As "off" runs first, the line from the
        // other pass cannot be mistaken for its own.
        EXPECT_EQ(logged("Gotowe instrumenty weszły w jednym cyklu: 3"),
                  keep == KeepSetupsReady::all);
        outcomes.push_back(outcome());
        // A fresh plug-in host restarts the instance count, so five is right for the second pass
        // too. The instruments have to be registered again.
        plugins = SimPluginHost{};
        plugins.addInstrument(piano);
        plugins.addInstrument(organ);
    }
    EXPECT_EQ(outcomes[0].slots, outcomes[1].slots);
    EXPECT_EQ(outcomes[0].files, outcomes[1].files);
}

TEST_F(ReadySetupsTest, aSlotInItsOwnProcessIsMadeReadyInAProcessOfItsOwn) {
    auto& h = make();
    SlotConfig own = on(organ, 1);
    own.ownProcess = true;
    write(0, "Piano", {{on(piano, 1), sound(0.2)}});
    write(1, "Organ apart", {{own, sound(0.7)}});
    startOn(0);
    // The second request is the waiting organ's: it already asks for a separate process, long
    // before its slot is recalled.
    ASSERT_EQ(plugins.requests().size(), 2u);
    EXPECT_TRUE(plugins.requests()[1].outOfProcess);

    h.clickSetup(1);
    EXPECT_EQ(plugins.requests().size(), 2u);
    EXPECT_TRUE(h.slot(0).ownProcess.get());
    EXPECT_EQ(h.slot(0).unit().get(), plugins.liveInstances()[1]);

    // The same instrument in process is another instance: the ready one is not taken.
    write(2, "Organ", {{on(organ, 1), sound(0.7)}});
    h.setupNames.set(loadSetupNames(dir.path()));
    loop.runPending();
    // The previous request was out of process, so a false here also proves that a new one was made
    // for the third setup.
    EXPECT_FALSE(plugins.requests().back().outOfProcess);
}

TEST_F(ReadySetupsTest, aReadyInstanceMadeStaleIsDroppedAndNeverRecalled) {
    auto& h = make();
    writeTwoSetups();
    startOn(0);
    ASSERT_EQ(plugins.liveInstances().size(), 5u);

    // A new name keeps every sound in the file: the instances stay ready.
    h.selectedSetup.set(1);
    dialogs.nameAnswers.push_back("Organs, renamed");
    h.renameSelectedSetup();
    loop.runPending();
    EXPECT_EQ(plugins.instantiationCount(), 5u);
    EXPECT_TRUE(h.readySetups().readyMemory.get()[1]);

    // Saving into the place drops what was made for it: it holds what the slots hold now.
    dialogs.nameAnswers.push_back("Pianos too");
    h.saveSelectedSetup();
    loop.runPending();
    // Of five instances only the two pianos in the slots are left; the three made for the old
    // contents are gone.
    EXPECT_EQ(plugins.liveInstances().size(), 2u);
    EXPECT_FALSE(h.readySetups().readyMemory.get()[1]);

    // The file changes under a ready instance: the recall takes the file's sound, never the
    // instance made for the old one.
    write(2, "Organ", {{on(organ, 1), sound(0.7)}});
    h.setupNames.set(loadSetupNames(dir.path()));
    loop.runPending();
    ASSERT_EQ(plugins.liveInstances().size(), 3u);
    ASSERT_TRUE(h.readySetups().readyMemory.get()[2]);
    // The names are not published again this time, so the changed file can only be noticed at the
    // click.
    write(2, "Organ", {{on(organ, 1), sound(0.1)}});
    const auto before = plugins.instantiationCount();
    h.clickSetup(2);
    EXPECT_EQ(plugins.instantiationCount(), before + 1);
    EXPECT_FALSE(logged("Gotowe instrumenty weszły w jednym cyklu: 1"));
    loop.runPending();
    EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.1);

    // Stopping (a device or rate change restarts the engine this way) drops them all.
    h.stop();
    // The playing instances go as well as the waiting ones, which is why none may be left alive.
    loop.runPending();
    EXPECT_TRUE(plugins.liveInstances().empty());
    for (const auto& memory : h.readySetups().readyMemory.get())
        EXPECT_FALSE(memory);
}

TEST_F(ReadySetupsTest, theBudgetTakesSetupsByDistanceAndBelowOneInstanceRecallsLoadAsToday) {
    plugins = SimPluginHost{};
    plugins.addInstrument(piano);
    plugins.addInstrument(organ, SimPluginBehaviour::making([this](double rate) {
                              *process.resident += 100 * megabyte;
                              return std::make_unique<SineInstrument>(rate);
                          }));
    struct Case {
        KeepSetupsReady keep;
        std::uint64_t budget;
        std::vector<bool> ready; // places 2, 3, 4 (place 1 is active)
    };
    // At 250 MB two organs take 200 MB and a third would need 300 MB, so place 4 is left out. With
    // neighbours only place 2 adjoins the active place. Half a megabyte is too little for even one
    // organ.
    const Case cases[] = {
        {KeepSetupsReady::all, 250 * megabyte, {true, true, false}},
        {KeepSetupsReady::neighbours, 250 * megabyte, {true, false, false}},
        {KeepSetupsReady::off, 250 * megabyte, {false, false, false}},
        {KeepSetupsReady::all, megabyte / 2, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.keep)) + " " + std::to_string(c.budget));
        // Otherwise a budget message from an earlier case could satisfy the check in this one.
        lines.clear();
        prefs.setInt(ReadySetups::keepKey, int(c.keep));
        prefs.setInt(ReadySetups::budgetKey, std::int64_t(c.budget));
        auto& h = make();
        write(0, "Piano", {{on(piano, 1), sound(0.2)}});
        for (int place = 1; place < 4; ++place)
            write(place, "Organ", {{on(organ, 1), sound(0.1 * place)}});
        startOn(0);
        for (int place = 1; place < 4; ++place) {
            EXPECT_EQ(bool(h.readySetups().readyMemory.get()[std::size_t(place)]),
                      c.ready[std::size_t(place - 1)])
                << place;
        }
        if (c.keep == KeepSetupsReady::all && !c.ready[2]) {
            // The expected figure is rounded to the nearest megabyte: a budget of 250 MB prints
            // 250, and half a megabyte prints 1, as 0.5 + 0.5 divides to 1.
            EXPECT_TRUE(logged("Zestaw 4 załaduje się po wybraniu: budżet pamięci " +
                               std::to_string((c.budget + megabyte / 2) / megabyte) +
                               " MB nie starczy"));
        }
        if (c.ready[0]) {
            EXPECT_EQ(h.readySetups().readyMemory.get()[1], 100 * megabyte);
            continue;
        }
        // Not ready: the recall loads as it always did.
        const auto before = plugins.instantiationCount();
        // The count was read just before this click because the plug-in host is shared by all the
        // cases and its total keeps growing.
        h.clickSetup(1);
        EXPECT_EQ(plugins.instantiationCount(), before + 1);
        EXPECT_EQ(h.slot(0).status.get(), SlotStatus::loading());
        loop.runPending();
        EXPECT_EQ(h.slot(0).status.get(), SlotStatus::running());
        EXPECT_DOUBLE_EQ(sineIn(0)->level(), 0.1);
    }
}

TEST_F(ReadySetupsTest, anInstanceInItsOwnProcessCountsWhatThatProcessToldAndTheBudgetGoesBy) {
    plugins = SimPluginHost{};
    plugins.addInstrument(piano);
    // Our own process grows by 2 MB, but the instance reports 100 MB for its process. The expected
    // 100 MB is therefore the reported figure alone, neither 2 nor 102.
    plugins.addInstrument(organ, SimPluginBehaviour::making([this](double rate) {
                              *process.resident += 2 * megabyte; // its block shared with us
                              auto made = std::make_unique<SineInstrument>(rate);
                              made->setProcessMemory(100 * megabyte);
                              return made;
                          }));
    // Room for one such instance, not two: the first takes 100 MB and the second would bring the
    // total to 200 MB.
    prefs.setInt(ReadySetups::budgetKey, std::int64_t(150 * megabyte));
    auto& h = make();
    SlotConfig apart = on(organ, 1);
    apart.ownProcess = true;
    write(0, "Piano", {{on(piano, 1), sound(0.2)}});
    write(1, "Organ apart", {{apart, sound(0.5)}});
    write(2, "Organ apart too", {{apart, sound(0.6)}});
    startOn(0);
    ASSERT_TRUE(plugins.requests().back().outOfProcess);
    EXPECT_EQ(h.readySetups().readyMemory.get()[1], 100 * megabyte);
    EXPECT_TRUE(logged("Zestaw 2 gotowy w pamięci: 1 instr., 100 MB, 0 ms"));
    EXPECT_FALSE(h.readySetups().readyMemory.get()[2]);
    EXPECT_TRUE(logged("Zestaw 3 załaduje się po wybraniu: budżet pamięci 150 MB nie starczy"));
}
