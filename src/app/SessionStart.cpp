/*
 * Joins the session manager named in the environment and returns the link and the announced
 * session together. A link that cannot be made gives null at once; a later refusal arrives through
 * the wrapped hook.
 */
#include "app/SessionStart.h"

#include "backends/osc/LoSessionLink.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tessiro {

namespace {

void sayNoSession(const std::string& why) {
    std::fprintf(stderr, "tessiro: %s; running without session management\n", why.c_str());
}

} // namespace

std::unique_ptr<AppSession> joinSessionFromEnvironment(MainLoop& loop, const char* argv0,
                                                       bool optionalGui, NsmSession::Hooks hooks) {
    const char* url = std::getenv("NSM_URL");
    if (!url) return nullptr;
    std::string error;
    auto link = LoSessionLink::connect(url, loop, error);
    if (!link) {
        sayNoSession(error);
        return nullptr;
    }
    auto result = std::make_unique<AppSession>();
    NsmClient::Options options;
    options.executable = argv0 ? argv0 : "tessiro";
    options.pid = std::int32_t(::getpid());
    options.optionalGui = optionalGui;
    // Moved out first, because the wrapper takes its place in the same field and must still reach
    // it.
    auto fallBack = std::move(hooks.runWithoutSession);
    hooks.runWithoutSession = [fallBack](const std::string& why) {
        sayNoSession(why);
        if (fallBack) fallBack(why);
    };
    result->session = std::make_unique<NsmSession>(*link, loop, options, std::move(hooks));
    // Moving the owner leaves the link object in place, so the reference passed to the session
    // stays valid.
    result->link = std::move(link);
    result->session->announce();
    return result;
}

} // namespace tessiro
