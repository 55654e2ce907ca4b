#include "integration/support/DummyJackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessiro {

namespace {

bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

DummyJackServer::DummyJackServer() {
    static std::atomic<int> counter{0};
    name_ = "tessiro-private-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

DummyJackServer::~DummyJackServer() {
    stop();
}

bool DummyJackServer::answers() const {
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(
        "probe", JackOptions(JackNoStartServer | JackServerName), &status, name_.c_str());
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

bool DummyJackServer::start(double timeoutSeconds) {
    if (pid_ > 0) return true;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::vector<std::string> args = {"jackd", "-n",    name_, "--no-realtime", "-d", "dummy",
                                     "-r",    "48000", "-p",  "256",           "-C", "2",
                                     "-P",    "2"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    // A server that just went away may still be registered for a moment: try again then.
    while (std::chrono::steady_clock::now() < deadline) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int spawned = posix_spawnp(&pid, "jackd", &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) return false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited(pid)) {
                pid = -1;
                break;
            }
            if (answers()) {
                pid_ = pid;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void DummyJackServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!exited(pid_)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace tessiro
