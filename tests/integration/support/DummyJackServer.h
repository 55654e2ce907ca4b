#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace tessiro {

// A private dummy JACK server (48 kHz, 256 frames, two capture and two playback channels) for
// a test that changes or stops the server, so that tests sharing the run's server are not
// disturbed. Point clients at it with ScopedEnv("JACK_DEFAULT_SERVER", server.name()). Private
// servers of all test processes take turns: one runs at a time (stop() keeps the turn, so that a
// test can start the same server again).
class DummyJackServer {
public:
    // Picks a name unique to this process; nothing runs yet.
    DummyJackServer();
    ~DummyJackServer();
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;

    const std::string& name() const { return name_; }
    // Starts the server and waits until it answers; false when it did not come up.
    bool start(double timeoutSeconds = 30);
    // Ends the server the way a user or the session manager does (SIGTERM) and waits for it.
    void stop();
    bool isRunning() const { return pid_ > 0; }

private:
    bool answers() const;
    bool lockPrivateServers(std::chrono::steady_clock::time_point deadline);

    std::string name_;
    pid_t pid_ = -1;
    int lockFd_ = -1; // held from the first start() on, until destroyed
};

// Sets an environment variable for a scope, restoring the old value (or its absence) after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

} // namespace tessiro
