/*
 * Fetches the release feed and tells the user about a newer version. The delayed launch check and
 * the manual one both go through check(), which allows one request at a time. The answer or the
 * deadline, whichever comes first, ends the request in finish(), and handle() then chooses the
 * alert. The network callback only decodes and posts the result to the main loop, where the shared
 * state is touched. Callbacks hold life_ weakly, so a result that arrives after destruction is
 * dropped.
 */
#include "updates/OrloUpdateChecker.h"

#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"
#include "platform/Preferences.h"
#include "updates/OrloUpdate.h"
#include "updates/UpdateTexts.h"

#include <chrono>

namespace tessiro {

// Members are initialised in the header's declaration order: `settings` comes first and reads
// `services` before it is moved from, and feedURL_ comes after deployment_, which it reads.
// Reordering the fields would break this.
OrloUpdateChecker::OrloUpdateChecker(UpdateServices services, UpdateDeployment deployment,
                                     AppIdentity app, bool sandboxFree)
    : settings(services.preferences), services_(std::move(services)),
      deployment_(std::move(deployment)), app_(std::move(app)), sandboxFree_(sandboxFree),
      feedURL_(OrloUpdate::feedURL(deployment_.feedHost, deployment_.plainHttpForTesting)) {}

OrloUpdateChecker::~OrloUpdateChecker() {
    services_.mainLoop.cancel(launchTask_);
    services_.mainLoop.cancel(timeoutTask_);
}

double OrloUpdateChecker::secondsSince1970() const {
    return std::chrono::duration<double>(services_.clock.now().time_since_epoch()).count();
}

void OrloUpdateChecker::checkOnLaunch() {
    if (!isAvailable() || !settings.automatic.get()) return;
    double last = services_.preferences.number(lastCheckKey);
    // Exactly 72000 s is not yet due: a last check at 1000000 allows the next one only after
    // 1072000. The negated form also skips the check when the stored number is NaN.
    if (!(secondsSince1970() - last > checkInterval)) return;
    // A repeated call restarts the delay instead of queueing a second check.
    services_.mainLoop.cancel(launchTask_);
    launchTask_ = services_.mainLoop.postAfter(launchDelay, weakly([this] {
                                                   launchTask_ = 0;
                                                   check(false);
                                               }));
}

void OrloUpdateChecker::check(bool manual) {
    if (!isAvailable() || running.get()) return;
    running.set(true);
    const std::uint64_t request = ++request_;
    // One field is enough, because `running` keeps requests from overlapping.
    requestManual_ = manual;

    HttpRequest get;
    // isAvailable() above has ruled out an absent address.
    get.url = *feedURL_;
    get.timeoutSeconds = timeoutSeconds;
    get.headers = {{"User-Agent", userAgent}};
    get.maxBodyBytes = maxFeedBytes;
    // Our own deadline too, so that a request the network layer never ends cannot keep
    // `running` (and with it every later check) stuck.
    timeoutTask_ = services_.mainLoop.postAfter(timeoutSeconds, weakly([this, request] {
                                                    timeoutTask_ = 0;
                                                    finish(request, std::nullopt, true);
                                                }));
    // Copied so that the callback reads no member from another thread; `this` is used only on the
    // main loop, once life.lock() succeeds.
    MainLoop* loop = &services_.mainLoop;
    std::weak_ptr<int> life = life_;
    services_.http.get(
        get, [this, loop, life, request, appKey = deployment_.appKey](HttpResponse response) {
            // Any thread: only the decoding happens here.
            std::optional<OrloReleaseInfo> info;
            if (response.body) info = releaseEntry(*response.body, appKey);
            // A body may come with an error, so `info` can be set although `failed` is true;
            // handle() looks at `info` first.
            bool failed = !response.body || !response.error.empty();
            loop->post([this, life, request, info = std::move(info), failed]() mutable {
                if (life.lock()) finish(request, std::move(info), failed);
            });
        });
}

void OrloUpdateChecker::finish(std::uint64_t request, std::optional<OrloReleaseInfo> info,
                               bool failed) {
    // If request 1 times out, its late answer finds `running` false, or request_ already at 2 when
    // another check has started. Either way it changes nothing.
    if (request != request_ || !running.get()) return;
    // An old deadline left pending could fire during the next request and zero timeoutTask_,
    // losing the id needed to cancel that one.
    services_.mainLoop.cancel(timeoutTask_);
    timeoutTask_ = 0;
    running.set(false);
    // Failed and manual checks count too, so the next automatic one waits the full interval after
    // them.
    services_.preferences.setDouble(lastCheckKey, secondsSince1970());
    handle(info, failed, requestManual_);
}

int OrloUpdateChecker::alert(const std::string& message, const std::string& informative,
                             const std::vector<std::string>& buttons, int escapeButton) {
    if (services_.bringToFront) services_.bringToFront();
    return services_.dialogs.alert(message, informative, buttons, escapeButton);
}

void OrloUpdateChecker::handle(const std::optional<OrloReleaseInfo>& info, bool failed,
                               bool manual) {
    using namespace updateTexts;
    const std::string& current = app_.version;
    const std::string& name = app_.name;

    if (info && OrloUpdate::isNewer(info->version, current)) {
        // Only the exact version string is skipped, so a later release is offered again, and a
        // manual check still shows the skipped one.
        if (!manual && services_.preferences.string(skipVersionKey) == info->version) return;
        const auto& first = Lang::isPolish() ? info->notesPl : info->notesEn;
        const auto& second = Lang::isPolish() ? info->notesEn : info->notesPl;
        // Notes in the user's language come first, then those in the other, then none.
        std::string notes = displayableNotes(first ? *first : second ? *second : std::string());

        std::string message = Lang::isPolish() ? newVersionStart.str() + name + " " + info->version
                                               : newVersionStart.str() + name +
                                                     newVersionMiddle.str() + info->version;
        std::string informative = youHaveStart.str() + current + youHaveEnd.str();
        if (!notes.empty()) informative += "\n\n" + notes;
        // Escape means "Later", never skipping a version by accident.
        int answer =
            alert(message, informative, {download.str(), later.str(), skipThisVersion.str()}, 1);
        // Answers are positions in the button list: 0 downloads, 2 skips the version, and 1
        // changes nothing, so the next check offers it again.
        if (answer == 0) {
            // The feed is outside input: its address only ever reaches the browser, and only
            // when it is an https page.
            if (OrloUpdate::isDownloadAddress(info->url)) services_.desktop.openUrl(info->url);
        } else if (answer == 2) {
            services_.preferences.setString(skipVersionKey, info->version);
        }
        return;
    }
    if (!manual) return;
    if (failed) {
        alert(couldNotCheck.str(), checkConnection.str(), {}, -1);
    } else {
        alert(upToDate.str(), name + " " + current + latestEnd.str(), {}, -1);
    }
}

} // namespace tessiro
