/*
 * Builds the sorted list of instrument plug-ins and keeps track of which may load. scanPlugins()
 * takes the host's components, publishes them as `plugins`, and registers a handler for plug-ins
 * that become unavailable later. Such a report is posted to the main loop, where markUnavailable()
 * publishes an amended list. The sandbox decision is separate: it is shared by the whole process
 * and made on first use.
 */
#include "host/Catalogue.h"

#include "platform/MainLoop.h"
#include "platform/Platform.h"
#include "platform/PluginHost.h"
#include "util/Diagnostics.h"
#include "util/Fnv1a.h"
#include "util/NameOrder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tessiro {

namespace {

constexpr std::uint32_t musicDeviceType = 0x61756D75; // 'aumu'

// -1 undecided, 0 no, 1 yes.
std::atomic<int> sandboxed{-1};

} // namespace

std::string Catalogue::pluginIdentifier(std::uint32_t type, std::uint32_t subtype,
                                        std::uint32_t manufacturer) {
    return componentIdentifier(type, subtype, manufacturer);
}

std::size_t Catalogue::usableCount() const {
    const auto& list = plugins.get();
    return std::size_t(std::count_if(list.begin(), list.end(),
                                     [](const auto& p) { return p.unavailableReason.empty(); }));
}

Catalogue::~Catalogue() {
    // The plug-in host may outlive us, and the main loop its handler posts to; it waits for a
    // call in progress.
    if (toldUnavailable_) platform_.plugins.setUnavailableHandler({});
}

// Works on a copy and publishes it only if an entry changed. An entry that already has a reason
// keeps its first one.
void Catalogue::markUnavailable(const std::string& uri, const std::string& reason) {
    auto list = plugins.get();
    bool changed = false;
    for (auto& p : list) {
        if (p.componentDescription.uri != uri || !p.unavailableReason.empty()) continue;
        p.unavailableReason = reason;
        p.componentDescription.unavailableReason = reason;
        changed = true;
    }
    if (changed) plugins.replace(std::move(list));
}

// Only the presence of a variable counts; an empty value still means sandboxed.
bool Catalogue::decideSandboxed(const char* appSandboxContainerID, const char* flatpakID) {
    return appSandboxContainerID != nullptr || flatpakID != nullptr;
}

bool Catalogue::isSandboxed() {
    int v = sandboxed.load();
    if (v < 0) {
        v = decideSandboxed(std::getenv("APP_SANDBOX_CONTAINER_ID"), std::getenv("FLATPAK_ID"));
        int expected = -1;
        // If another thread decided first, the exchange fails and leaves that thread's answer in
        // `expected`, so both return the same one.
        if (!sandboxed.compare_exchange_strong(expected, v)) v = expected;
    }
    return v == 1;
}

void Catalogue::setSandboxedForTesting(std::optional<bool> value) {
    // No value returns to undecided, and the next isSandboxed() reads the environment again.
    sandboxed.store(value ? (*value ? 1 : 0) : -1);
}

void Catalogue::scanPlugins() {
    auto components = platform_.plugins.instruments();
    // Filtered in place because the sandbox listing at the end uses the same components.
    std::erase_if(components, [](const auto& c) { return c.type != musicDeviceType; });

    std::vector<PluginInfo> list;
    for (const auto& c : components) {
        list.push_back(PluginInfo{pluginIdentifier(c.type, c.subtype, c.manufacturer),
                                  c.manufacturerName + ": " + c.name, c, c.sandboxSafe,
                                  c.unavailableReason});
    }
    // Compares the joined "manufacturer: name", unlike the sandbox listing, which compares the
    // plug-in name alone. Entries that compare equal stay in the host's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return nameBefore(a.name, b.name); });
    plugins.set(std::move(list));
    // Must follow the set() above, since usableCount() reads the published list.
    diagnostic("Znaleziono " + std::to_string(usableCount()) + " instrumentów LV2");
    for (const auto& p : plugins.get()) {
        if (!p.unavailableReason.empty()) {
            diagnostic("  niedostępna: " + p.name + " – " + p.unavailableReason);
        }
    }
    // Tells the destructor that there is a handler to remove; a catalogue that never scanned
    // leaves the host's handler alone.
    toldUnavailable_ = true;
    platform_.plugins.setUnavailableHandler(
        [this, life = life_.token(), &loop = platform_.mainLoop](std::string uri,
                                                                 std::string reason) {
            // The handler itself never touches the list. By the time the posted call runs the
            // catalogue may be gone, so the life token is tested before `this` is used.
            loop.post([this, life, uri = std::move(uri), reason = std::move(reason)] {
                if (life.lock()) markUnavailable(uri, reason);
            });
        });

    if (isSandboxed()) {
        diagnostic("Piaskownica (sandbox): WŁĄCZONA");
        std::stable_sort(components.begin(), components.end(),
                         [](const auto& a, const auto& b) { return nameBefore(a.name, b.name); });
        for (const auto& c : components) {
            diagnostic(std::string("  ") + (c.sandboxSafe ? "✓ sandbox-safe" : "✗ niezgodna    ") +
                       "  " + c.manufacturerName + ": " + c.name);
        }
    }
}

} // namespace tessiro
