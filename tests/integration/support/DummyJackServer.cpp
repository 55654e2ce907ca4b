/*
 * Runs a private jackd as a child process and overrides environment variables for a scope. start()
 * takes a file lock shared between test processes, forks jackd and probes it as a client until it
 * answers; only then is pid_ set. stop() ends and reaps the child but leaves the lock to the
 * destructor, so start() can follow again with the same name.
 */
#include "integration/support/DummyJackServer.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessiro {

namespace {

// Also reaps the child, so it is true only once per process and the pid must not be used
// afterwards.
bool exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

// JACK servers of one user share their registry, metadata database and files, and one that
// starts or stops while another does the same can break it: private servers take turns.
bool DummyJackServer::lockPrivateServers(std::chrono::steady_clock::time_point deadline) {
    // A restart already holds the lock; opening the file again would make this object wait for
    // itself.
    if (lockFd_ >= 0) return true;
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Processes take turns only if they arrive at the same path.
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessiro-private-jack.lock";
    // An flock lasts until every copy of the descriptor is closed. Close-on-exec keeps jackd from
    // holding one beyond this object's life.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Tried without blocking, since a blocking flock could not keep to the deadline.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lockFd_ = fd;
    return true;
}

DummyJackServer::DummyJackServer() {
    static std::atomic<int> counter{0};
    // The pid separates processes and the counter separates objects within one: the second in
    // process 4711 is "tessiro-private-4711-2".
    name_ = "tessiro-private-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

DummyJackServer::~DummyJackServer() {
    stop();
    if (lockFd_ >= 0) ::close(lockFd_); // the next private server may start
}

bool DummyJackServer::answers() const {
    jack_status_t status{};
    // Without JackNoStartServer the probe could start a server itself and so answer its own
    // question.
    jack_client_t* probe = jack_client_open(
        "probe", JackOptions(JackNoStartServer | JackServerName), &status, name_.c_str());
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

bool DummyJackServer::start(double timeoutSeconds) {
    if (pid_ > 0) return true;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    if (!lockPrivateServers(deadline)) return false;
    std::vector<std::string> args = {"jackd", "-n",    name_, "--no-realtime", "-d", "dummy",
                                     "-r",    "48000", "-p",  "256",           "-C", "2",
                                     "-P",    "2"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Set before the fork so that jackd inherits it; it remains set in the test process.
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    // A server that just went away may still be registered for a moment, and JACK allows only a
    // few servers at once: try again until the time-out.
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            // Ends with the test process, also when that one crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp("jackd", argv.data());
            _exit(127);
        }
        while (std::chrono::steady_clock::now() < deadline) {
            // An early exit leads back to the outer loop for another attempt. The child is already
            // reaped here, and -1 keeps the code below from killing that pid.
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
        // Still positive only when time ran out with the child alive but not answering, so it is
        // removed before giving up.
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
        // The server has five seconds to end after SIGTERM. SIGKILL cannot be ignored, so the
        // blocking wait then needs no limit.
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
    // The old value is copied before setenv, which may invalidate the pointer. had_ tells a
    // variable that was empty from one that was unset.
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
