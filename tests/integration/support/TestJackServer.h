#pragma once

#include "integration/support/DummyJackServer.h"

#include <cstdlib>
#include <memory>

namespace tessiro {

// The server a test's clients use by default: the run's shared dummy server when the test
// command exported JACK_DEFAULT_SERVER, else a private one for as long as this object lives
// (so that a test run by hand never touches the user's own server).
class TestJackServer {
public:
    TestJackServer() {
        if (std::getenv("JACK_DEFAULT_SERVER")) return;
        own_ = std::make_unique<DummyJackServer>();
        ok_ = own_->start();
        env_ = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", own_->name());
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
    std::unique_ptr<DummyJackServer> own_;
    std::unique_ptr<ScopedEnv> env_;
};

} // namespace tessiro
