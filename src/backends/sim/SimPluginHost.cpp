/*
 * Answers instantiation requests from a list of registered components and their scripted
 * behaviour. instantiate() logs the request, builds a result holding either an instance or an
 * error, then delivers it at once or queues it for completeNext(). Instances enroll in a registry
 * shared with this host and leave it in their destructor, which is how the live lists stay
 * current.
 */
#include "backends/sim/SimPluginHost.h"

#include "backends/sim/SineInstrument.h"

#include <algorithm>

namespace tessiro {

namespace {

bool sameComponent(const PluginComponent& a, const PluginComponent& b) {
    return a.type == b.type && a.subtype == b.subtype && a.manufacturer == b.manufacturer;
}

} // namespace

// Instances share ownership of the registry, so they can outlive this host and still remove
// themselves.
SimPluginHost::SimPluginHost() : registry_(std::make_shared<SimInstrument::Registry>()) {}

void SimPluginHost::addInstrument(PluginComponent component, SimPluginBehaviour behaviour) {
    registered_.push_back({std::move(component), std::move(behaviour)});
}

void SimPluginHost::removeInstrument(const PluginComponent& component) {
    // Removes every matching registration, duplicates included; instances already made are
    // untouched.
    std::erase_if(registered_,
                  [&](const Registered& r) { return sameComponent(r.component, component); });
}

const SimPluginHost::Registered* SimPluginHost::find(const PluginComponent& component) const {
    // With duplicate registrations the earliest one answers.
    for (const auto& r : registered_)
        if (sameComponent(r.component, component)) return &r;
    return nullptr;
}

std::vector<PluginComponent> SimPluginHost::instruments() {
    std::vector<PluginComponent> out;
    for (const auto& r : registered_)
        out.push_back(r.component);
    return out;
}

std::size_t SimPluginHost::instantiationCount(const PluginComponent& component) const {
    return std::count_if(requests_.begin(), requests_.end(),
                         [&](const Request& r) { return sameComponent(r.component, component); });
}

void SimPluginHost::instantiate(const PluginComponent& component, bool outOfProcess,
                                double sampleRate, Completion completion) {
    // Logged before the outcome is known, so failed requests count too.
    requests_.push_back({component, outOfProcess, sampleRate});
    const Registered* r = find(component);
    Held result{std::move(completion), nullptr, std::nullopt};
    if (!r) {
        result.error = unknownComponentError;
    } else if (outOfProcess ? r->behaviour.failsOutOfProcess : r->behaviour.failsInProcess) {
        // The out-of-process text falls back to the common one; with neither set, the completion
        // gets no instance and no error.
        result.error = outOfProcess && r->behaviour.outOfProcessError
                           ? r->behaviour.outOfProcessError
                           : r->behaviour.error;
    } else {
        std::unique_ptr<SimInstrument> instance =
            r->behaviour.make ? r->behaviour.make(sampleRate)
                              : std::make_unique<SineInstrument>(sampleRate);
        // Set after make() returns, so these two values replace what the factory chose.
        instance->setOutputBusCount(r->behaviour.outputBusCount);
        instance->setRefusesFormat(r->behaviour.refusesFormat);
        instance->enroll(registry_);
        result.instance = std::move(instance);
    }
    // Failures are held back as well, but an unknown component has no behaviour and is answered at
    // once. A held instance already counts as live.
    if (r && r->behaviour.delayed) {
        pending_.push_back(std::move(result));
        return;
    }
    result.completion(std::move(result.instance), std::move(result.error));
}

bool SimPluginHost::completeNext() {
    if (pending_.empty()) return false;
    // Taken off the queue before the call, so a completion may itself request instruments or
    // release the next one.
    Held held = std::move(pending_.front());
    pending_.pop_front();
    held.completion(std::move(held.instance), std::move(held.error));
    return true;
}

void SimPluginHost::completePending() {
    // Also delivers delayed results that these completions add.
    while (completeNext()) {
    }
}

std::vector<SimInstrument*> SimPluginHost::liveInstances() const {
    // The lock covers copying the list only; the returned pointers do not keep the instances
    // alive.
    std::lock_guard guard(registry_->mutex);
    return registry_->live;
}

SimInstrument* SimPluginHost::newestLiveInstance() const {
    std::lock_guard guard(registry_->mutex);
    return registry_->live.empty() ? nullptr : registry_->live.back();
}

} // namespace tessiro
