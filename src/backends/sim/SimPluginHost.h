#pragma once

#include "backends/sim/SimInstrument.h"
#include "platform/PluginHost.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// How one registered test instrument answers instantiation.
struct SimPluginBehaviour {
    bool failsInProcess = false;
    bool failsOutOfProcess = false;
    std::optional<std::string> error;             // the failure's text; absent: failures give none
    std::optional<std::string> outOfProcessError; // the out-of-process failure's, when it differs
    bool delayed = false;       // completion held until completePending()/completeNext()
    bool refusesFormat = false; // setOutputFormat answers false
    int outputBusCount = 1;
    // Makes the instance at the requested sample rate; absent: a SineInstrument.
    std::function<std::unique_ptr<SimInstrument>(double sampleRate)> make;

    static SimPluginBehaviour failingInProcess() {
        SimPluginBehaviour b;
        b.failsInProcess = true;
        return b;
    }
    static SimPluginBehaviour failingEverywhere(std::optional<std::string> error = std::nullopt) {
        SimPluginBehaviour b;
        b.failsInProcess = b.failsOutOfProcess = true;
        b.error = std::move(error);
        return b;
    }
    static SimPluginBehaviour answeringLater() {
        SimPluginBehaviour b;
        b.delayed = true;
        return b;
    }
    static SimPluginBehaviour refusingFormat() {
        SimPluginBehaviour b;
        b.refusesFormat = true;
        return b;
    }
    static SimPluginBehaviour making(std::function<std::unique_ptr<SimInstrument>(double)> make) {
        SimPluginBehaviour b;
        b.make = std::move(make);
        return b;
    }
};

// A plug-in catalogue of test instruments. Completions run inside instantiate(), or for
// delayed instruments when the test releases them; either way on the calling thread.
class SimPluginHost final : public PluginHost {
public:
    SimPluginHost();

    // Components are matched by type, subtype and manufacturer.
    void addInstrument(PluginComponent component, SimPluginBehaviour behaviour = {});
    void removeInstrument(const PluginComponent& component);

    std::vector<PluginComponent> instruments() override;
    void instantiate(const PluginComponent& component, bool outOfProcess, double sampleRate,
                     Completion completion) override;

    void setUnavailableHandler(UnavailableHandler handler) override {
        unavailable_ = std::move(handler);
    }
    // As a real host does from its worker thread once a plug-in's library fails to open.
    void tellUnavailable(const std::string& uri, const std::string& reason) {
        if (unavailable_) unavailable_(uri, reason);
    }

    // Every instantiate() call, in order.
    struct Request {
        PluginComponent component;
        bool outOfProcess = false;
        double sampleRate = 0;
    };
    const std::vector<Request>& requests() const { return requests_; }
    std::size_t instantiationCount() const { return requests_.size(); }
    std::size_t instantiationCount(const PluginComponent& component) const;

    // Delayed completions not yet delivered.
    std::size_t pendingCount() const { return pending_.size(); }
    // Delivers the oldest held completion; false when none is held.
    bool completeNext();
    void completePending();

    // Instances made by this host that are still alive, oldest first.
    std::vector<SimInstrument*> liveInstances() const;
    SimInstrument* newestLiveInstance() const;

    static constexpr const char* unknownComponentError = "No such instrument";

private:
    struct Registered {
        PluginComponent component;
        SimPluginBehaviour behaviour;
    };
    struct Held {
        Completion completion;
        std::unique_ptr<PluginInstance> instance;
        std::optional<std::string> error;
    };
    const Registered* find(const PluginComponent& component) const;

    std::vector<Registered> registered_;
    std::vector<Request> requests_;
    std::deque<Held> pending_;
    std::shared_ptr<SimInstrument::Registry> registry_;
    UnavailableHandler unavailable_;
};

} // namespace tessiro
