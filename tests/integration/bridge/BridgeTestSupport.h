/*
 * Gives the bridge tests their common steps: creating an instance in its own process, probing
 * whether that process exists, and waiting for results that arrive through callbacks. Failures and
 * restartAndWait turn those callbacks into blocking calls with a time limit, so a test fails
 * instead of hanging.
 */
#pragma once

#include "backends/bridge/BridgeInstance.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessiro::test {

// Long enough that a busy machine never makes a cycle late where the test compares samples.
inline constexpr double patientShare = 2000;

// Ownership moves from the base pointer to the derived one. The cast is unchecked and relies on
// the last argument, true, having produced a BridgeInstance. On failure the result is null and the
// test goes on, so callers assert it.
inline std::unique_ptr<BridgeInstance> bridged(const std::string& uri) {
    Created created = instantiate(sharedHost(), uri, testRate, true);
    EXPECT_TRUE(created.instance) << uri << ": " << created.error.value_or("no error text");
    return std::unique_ptr<BridgeInstance>(
        static_cast<BridgeInstance*>(created.instance.release()));
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. The pid > 0 test
// matters because kill(0, 0) addresses the caller's own process group and would succeed. A child
// that has ended but was not yet waited for still counts as existing.
inline bool processExists(pid_t pid) {
    return pid > 0 && kill(pid, 0) == 0;
}

// Failures the monitor reports, waited for with a deadline that only a real fault reaches.
struct Failures {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> reasons;

    void watch(PluginInstance& instance) {
        instance.setFailureHandler([this](std::string reason) {
            std::lock_guard guard(mutex);
            reasons.push_back(std::move(reason));
            arrived.notify_all();
        });
    }
    // A failure that came before the call counts too, because the condition is checked before any
    // waiting. More than count also passes; false means the time ran out.
    bool waitFor(std::size_t count, double seconds = 10) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return reasons.size() >= count; });
    }
};

inline bool restartAndWait(PluginInstance& instance) {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> result;
    instance.restart([&](bool ok) {
        std::lock_guard guard(mutex);
        result = ok;
        // Notifying under the lock keeps the waiter from returning, and so from destroying these
        // locals, while the callback still uses the condition variable.
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(20), [&] { return result.has_value(); });
    return result.value_or(false);
}

} // namespace tessiro::test
