#include "host/Catalogue.h"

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

bool Catalogue::decideSandboxed(const char* appSandboxContainerID, const char* flatpakID) {
    return appSandboxContainerID != nullptr || flatpakID != nullptr;
}

bool Catalogue::isSandboxed() {
    int v = sandboxed.load();
    if (v < 0) {
        v = decideSandboxed(std::getenv("APP_SANDBOX_CONTAINER_ID"), std::getenv("FLATPAK_ID"));
        int expected = -1;
        if (!sandboxed.compare_exchange_strong(expected, v)) v = expected;
    }
    return v == 1;
}

void Catalogue::setSandboxedForTesting(std::optional<bool> value) {
    sandboxed.store(value ? (*value ? 1 : 0) : -1);
}

void Catalogue::scanPlugins() {
    auto components = platform_.plugins.instruments();
    std::erase_if(components, [](const auto& c) { return c.type != musicDeviceType; });

    std::vector<PluginInfo> list;
    for (const auto& c : components) {
        list.push_back(PluginInfo{pluginIdentifier(c.type, c.subtype, c.manufacturer),
                                  c.manufacturerName + ": " + c.name, c, c.sandboxSafe});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return nameBefore(a.name, b.name); });
    plugins.set(std::move(list));
    diagnostic("Znaleziono " + std::to_string(plugins.get().size()) + " instrumentów LV2");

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
