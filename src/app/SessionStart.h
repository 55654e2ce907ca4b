#pragma once

#include "host/NsmSession.h"
#include "platform/SessionLink.h"

#include <memory>

namespace tessiro {

class MainLoop;

// Tessiro under the session manager that NSM_URL names: the link and the session, announced.
struct AppSession {
    std::unique_ptr<SessionLink> link;
    std::unique_ptr<NsmSession> session;
    // Until the manager refuses or never answers.
    bool active() const {
        return session && session->client().state() != NsmClient::State::unavailable;
    }
};

// Null when NSM_URL is unset, or when it cannot be used (one line on standard error says
// why); the caller then runs as without a session. hooks.runWithoutSession is called when
// the manager refuses or does not answer, after that line.
std::unique_ptr<AppSession> joinSessionFromEnvironment(MainLoop& loop, const char* argv0,
                                                       bool optionalGui, NsmSession::Hooks hooks);

} // namespace tessiro
