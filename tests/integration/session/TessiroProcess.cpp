/*
 * Runs a program with fork and execve, its standard output and error going to two files that are
 * read afresh at each call. The child's environment is a copy of the test's own with the changes
 * applied. Waiting is done by polling through waitUntil. Once waitpid has collected the child,
 * reaped_ keeps signal() and the destructor from using the pid, which the system may by then have
 * given to another process.
 */
#include "integration/session/TessiroProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tessiro::test {

namespace {

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000));
    while (!done()) {
        // The condition is tested before the clock, so it is evaluated at least once even with a
        // time-out of zero.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TessiroProcess::TessiroProcess(const std::vector<std::string>& arguments,
                               const Environment& changes, const std::string& outputFolder)
    : out_(outputFolder + "/stdout.txt"), err_(outputFolder + "/stderr.txt") {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Only the first '=' separates name and value; a value may hold more of them.
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once envStrings is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec drops these descriptors in the new program, while the copies dup2 makes as 1
    // and 2 stay open.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The argument and environment arrays are built before the fork, so the child need not
    // allocate: another thread could have held the allocator's lock at that moment.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _Exit skips the exit handlers and stream buffers
        // inherited from the test.
        std::_Exit(127);
    }
    ::close(out);
    ::close(err);
}

TessiroProcess::~TessiroProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool TessiroProcess::waitForOutput(const std::string& text, double timeoutSeconds) {
    return waitUntil([&] { return output().find(text) != std::string::npos; }, timeoutSeconds);
}

std::string TessiroProcess::output() const {
    return readAll(out_);
}

std::string TessiroProcess::errors() const {
    return readAll(err_);
}

void TessiroProcess::signal(int sig) {
    if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

std::optional<int> TessiroProcess::waitForExit(double timeoutSeconds) {
    bool ended = waitUntil(
        [&] {
            int status = 0;
            // waitpid gives 0 while the child runs and yields its status only once, so the result
            // is stored for later calls.
            if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
            }
            return reaped_;
        },
        timeoutSeconds);
    return ended ? exitStatus_ : std::nullopt;
}

} // namespace tessiro::test
