/*
 * Checks the simulated plugin host, which answers each request for an instance according to the
 * behaviour registered for its component. Answers arrive through a completion, either during
 * instantiate() or, for delayed behaviours, when the test releases them. The tests collect each
 * answer in an Outcome, which then owns the instance. The host keeps a log of requests and a view
 * of the instances still alive.
 */
#include "backends/sim/SimPluginHost.h"
#include "backends/sim/SineInstrument.h"

#include <gtest/gtest.h>

using namespace tessiro;

namespace {

// Requests pass a freshly built component, not the registered object, so the host has to match it
// by its values.
PluginComponent component(std::uint32_t subtype, std::string name = "Acme: Piano") {
    PluginComponent c;
    c.type = 0x61756D75;
    c.subtype = subtype;
    c.manufacturer = 0xACE;
    c.manufacturerName = "Acme";
    c.name = std::move(name);
    return c;
}

// Counts the calls as well as keeping the answer, so a completion that never came or came twice
// can be told from a failure.
struct Outcome {
    int calls = 0;
    std::unique_ptr<PluginInstance> instance;
    std::optional<std::string> error;
};

// The completion refers to the outcome, which must therefore outlive the request, including one
// that is still delayed.
PluginHost::Completion recordInto(Outcome& outcome) {
    return [&outcome](std::unique_ptr<PluginInstance> instance, std::optional<std::string> error) {
        ++outcome.calls;
        outcome.instance = std::move(instance);
        outcome.error = std::move(error);
    };
}

} // namespace

TEST(SimPluginHost, answersEachRequestOnceAsTheInstrumentsBehaviourSays) {
    struct Case {
        const char* name;
        SimPluginBehaviour behaviour;
        bool outOfProcess;
        bool created;
        std::optional<std::string> error;
    };
    // An instrument that fails in process still works out of process. A failure without text
    // leaves the error empty, as success does, so only the missing instance tells the two apart.
    const Case cases[] = {
        {"works", {}, false, true, std::nullopt},
        {"fails in process", SimPluginBehaviour::failingInProcess(), false, false, std::nullopt},
        {"fails in process, out of process", SimPluginBehaviour::failingInProcess(), true, true,
         std::nullopt},
        {"fails everywhere with text", SimPluginBehaviour::failingEverywhere("Broken"), true, false,
         "Broken"},
        {"fails everywhere without text", SimPluginBehaviour::failingEverywhere(), false, false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimPluginHost host;
        host.addInstrument(component(1), c.behaviour);
        Outcome outcome;
        host.instantiate(component(1), c.outOfProcess, 44100, recordInto(outcome));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.instance != nullptr, c.created);
        EXPECT_EQ(outcome.error, c.error);
        ASSERT_EQ(host.requests().size(), 1u);
        EXPECT_EQ(host.requests()[0].outOfProcess, c.outOfProcess);
        EXPECT_EQ(host.requests()[0].sampleRate, 44100);
    }
}

TEST(SimPluginHost, holdsDelayedCompletionsUntilTheTestReleasesThemInOrder) {
    SimPluginHost host;
    host.addInstrument(component(1), SimPluginBehaviour::answeringLater());
    // Combines failure, text and delay to show that a delayed failure waits in the same queue as a
    // delayed success.
    SimPluginBehaviour failingLater = SimPluginBehaviour::failingInProcess();
    failingLater.error = "Nope";
    failingLater.delayed = true;
    host.addInstrument(component(2), failingLater);
    Outcome first, second;
    host.instantiate(component(1), false, 48000, recordInto(first));
    host.instantiate(component(2), false, 48000, recordInto(second));
    EXPECT_EQ(first.calls + second.calls, 0);
    EXPECT_EQ(host.pendingCount(), 2u);

    // Releases the oldest request only, so the second outcome is still untouched afterwards.
    ASSERT_TRUE(host.completeNext());
    EXPECT_EQ(first.calls, 1);
    EXPECT_NE(first.instance, nullptr);
    EXPECT_EQ(second.calls, 0);

    host.completePending();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.error, "Nope");
    // With nothing left in the queue, completeNext() returns false.
    EXPECT_FALSE(host.completeNext());
}

TEST(SimPluginHost, countsRequestsPerComponentAndRefusesUnknownOnes) {
    SimPluginHost host;
    host.addInstrument(component(1));
    host.addInstrument(component(2, "Acme: Organ"));
    Outcome a, b, unknown;
    host.instantiate(component(1), false, 48000, recordInto(a));
    host.instantiate(component(1), true, 48000, recordInto(b));
    host.instantiate(component(9), false, 48000, recordInto(unknown));

    // The total of 3 includes the request for the unknown component. The count for component 1
    // covers both of its requests, in process and out of process.
    EXPECT_EQ(host.instantiationCount(), 3u);
    EXPECT_EQ(host.instantiationCount(component(1)), 2u);
    EXPECT_EQ(host.instantiationCount(component(2)), 0u);
    EXPECT_EQ(unknown.instance, nullptr);
    EXPECT_EQ(unknown.error, SimPluginHost::unknownComponentError);
    ASSERT_EQ(host.instruments().size(), 2u);
    EXPECT_EQ(host.instruments()[1].name, "Acme: Organ");
}

TEST(SimPluginHost, givesInstancesTheScriptedFormatBehaviourAndTracksWhichAreAlive) {
    SimPluginHost host;
    // Here the instance is created normally, and the refusal shows only when a format is set on
    // it.
    host.addInstrument(component(1), SimPluginBehaviour::refusingFormat());
    SimPluginBehaviour noBusses;
    noBusses.outputBusCount = 0;
    host.addInstrument(component(2), noBusses);
    Outcome refusing, busless;
    host.instantiate(component(1), false, 48000, recordInto(refusing));
    host.instantiate(component(2), false, 48000, recordInto(busless));

    EXPECT_FALSE(refusing.instance->setOutputFormat(48000, 2));
    EXPECT_EQ(busless.instance->outputBusCount(), 0);
    // Having no output bus does not by itself make the format call fail.
    EXPECT_TRUE(busless.instance->setOutputFormat(96000, 2));
    EXPECT_EQ(host.liveInstances().size(), 2u);
    EXPECT_EQ(host.newestLiveInstance(), busless.instance.get());

    // The outcome holds the only ownership, so resetting it destroys the instance. The host
    // notices, and the older instance becomes the newest one alive.
    busless.instance.reset();
    EXPECT_EQ(host.newestLiveInstance(), refusing.instance.get());
    refusing.instance.reset();
    EXPECT_TRUE(host.liveInstances().empty());
}

TEST(SimPluginHost, makesInstancesWithTheTestsFactoryAtTheRequestedRate) {
    SimPluginHost host;
    double seenRate = 0;
    // The factory runs inside instantiate() and receives the rate from the request, here 96000.
    host.addInstrument(component(1), SimPluginBehaviour::making([&](double rate) {
                           seenRate = rate;
                           return std::make_unique<ConstantInstrument>(0.25f);
                       }));
    Outcome outcome;
    host.instantiate(component(1), false, 96000, recordInto(outcome));
    EXPECT_EQ(seenRate, 96000);
    // The buffers start uninitialised, so render() has to fill them. The last left and the first
    // right sample are checked.
    float l[4], r[4];
    outcome.instance->render(4, l, r);
    EXPECT_EQ(l[3], 0.25f);
    EXPECT_EQ(r[0], 0.25f);
}
