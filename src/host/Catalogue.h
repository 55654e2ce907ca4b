#pragma once

#include "host/PluginInfo.h"
#include "util/Lifetime.h"
#include "util/Signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

struct Platform;

// Owns the list of installed instrument plug-ins, sorted by name, and the process-wide
// sandbox decision. Main thread.
class Catalogue {
public:
    explicit Catalogue(const Platform& platform) : platform_(platform) {}
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    Observable<std::vector<PluginInfo>> plugins;

    void scanPlugins();
    // The entries that may load.
    std::size_t usableCount() const;

    static bool isSandboxed();
    static bool decideSandboxed(const char* appSandboxContainerID, const char* flatpakID);
    static void setSandboxedForTesting(std::optional<bool> sandboxed);
    static std::string pluginIdentifier(std::uint32_t type, std::uint32_t subtype,
                                        std::uint32_t manufacturer);

private:
    void markUnavailable(const std::string& uri, const std::string& reason);

    const Platform& platform_;
    Lifetime life_;
    bool toldUnavailable_ = false; // the plug-in host calls us back
};

} // namespace tessiro
