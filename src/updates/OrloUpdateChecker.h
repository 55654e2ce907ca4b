#pragma once

#include "platform/MainLoop.h"
#include "updates/OrloRelease.h"
#include "updates/OrloUpdateSettings.h"
#include "util/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessiro {

class Clock;
class Desktop;
class Dialogs;
class Http;
class Preferences;

// Fixed when Tessiro is built or packaged, not by the user.
struct UpdateDeployment {
    std::string feedHost; // host[:port] of the release-feed server; empty: no update checks
    std::string appKey;   // this application's key under "apps"
    bool plainHttpForTesting = false;
};

struct UpdateServices {
    MainLoop& mainLoop;
    Clock& clock;
    Preferences& preferences;
    Dialogs& dialogs;
    Desktop& desktop;
    Http& http;
    std::function<void()> bringToFront; // before an alert; may be empty
};

// The running program as the alerts name it.
struct AppIdentity {
    std::string name;
    std::string version; // "?" when unknown
};

// Looks for a newer published version: after launch at most once every 20 hours, and on demand.
// Main thread.
class OrloUpdateChecker {
public:
    static constexpr double checkInterval = 72000; // 20 hours
    static constexpr double launchDelay = 3;
    static constexpr double timeoutSeconds = 15;
    static constexpr std::size_t maxFeedBytes = 1 << 20;
    static constexpr const char* lastCheckKey = "updates.lastCheck";
    static constexpr const char* skipVersionKey = "updates.skipVersion";
    static constexpr const char* userAgent = "Orlo-UpdateCheck";

    // `sandboxFree` is OrloUpdate::isAvailable() in the application.
    OrloUpdateChecker(UpdateServices services, UpdateDeployment deployment, AppIdentity app,
                      bool sandboxFree);
    ~OrloUpdateChecker();
    OrloUpdateChecker(const OrloUpdateChecker&) = delete;
    OrloUpdateChecker& operator=(const OrloUpdateChecker&) = delete;

    // Outside a sandbox and with a usable feed server; otherwise the feature is absent.
    bool isAvailable() const { return feedURL_.has_value() && sandboxFree_; }
    const std::optional<std::string>& feedURL() const { return feedURL_; }

    OrloUpdateSettings settings;
    // From sending a request until its answer was presented; requests never overlap.
    Observable<bool> running{false};

    // Once launching has finished: an automatic check 3 s later, when one is due.
    void checkOnLaunch();
    // One check; dropped while another runs.
    void check(bool manual);
    // Presents a result: alerts for manual checks, only a newer version for automatic ones.
    void handle(const std::optional<OrloReleaseInfo>& info, bool failed, bool manual);

private:
    void finish(std::uint64_t request, std::optional<OrloReleaseInfo> info, bool failed);
    int alert(const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons, int escapeButton);
    double secondsSince1970() const;
    template <class F> std::function<void()> weakly(F f) {
        std::weak_ptr<int> life = life_;
        return [life, f = std::move(f)]() mutable {
            if (life.lock()) f();
        };
    }

    UpdateServices services_;
    UpdateDeployment deployment_;
    AppIdentity app_;
    bool sandboxFree_;
    std::optional<std::string> feedURL_;
    std::uint64_t request_ =
        0; // the request in flight (a late answer to an earlier one is dropped)
    bool requestManual_ = false;
    TaskId launchTask_ = 0;
    TaskId timeoutTask_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // callbacks hold it weakly
};

} // namespace tessiro
