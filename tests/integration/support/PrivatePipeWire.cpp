#include "integration/support/PrivatePipeWire.h"

#include <jack/jack.h>

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessiro {

namespace {

// The script says so with this status when the machine lacks what PipeWire needs.
constexpr int cannotHost = 2;

// pw-jack puts PipeWire's libjack ahead of JACK2's on the library path; without it the tests
// would talk to JACK2.
bool onPipeWiresLibjack() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &info) == 0 || !info.dli_fname)
        return false;
    return std::string(info.dli_fname).find("pipewire") != std::string::npos;
}

// The client variables of the script's "export A=B C=D" line (not the name of the instance,
// which would make later objects of this process take it for the test run's).
void applyExports(const std::string& output, std::vector<std::unique_ptr<ScopedEnv>>& into) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("export ", 0) != 0) continue;
        std::istringstream words(line.substr(7));
        for (std::string word; words >> word;) {
            auto equals = word.find('=');
            if (equals == std::string::npos) continue;
            std::string variable = word.substr(0, equals);
            if (variable == "TESSIRO_TEST_PIPEWIRE") continue;
            into.push_back(std::make_unique<ScopedEnv>(variable.c_str(), word.substr(equals + 1)));
        }
    }
}

} // namespace

PrivatePipeWire::PrivatePipeWire() {
    if (!onPipeWiresLibjack()) {
        unavailable_ = "not under pw-jack: run these tests as `pw-jack ctest -L pipewire` "
                       "(scripts/test.sh does)";
        return;
    }
    if (const char* name = std::getenv("TESSIRO_TEST_PIPEWIRE"); name && *name) {
        name_ = name;
    } else {
        static int count = 0;
        name_ = "tessiro-own-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        own_ = true;
    }
    std::string output;
    const int status = script(own_ ? "start" : "up", output);
    if (status == 0) {
        if (own_) applyExports(output, env_);
        return;
    }
    own_ = false; // the script cleaned up after itself
    (status == cannotHost ? unavailable_ : failure_) = output;
}

PrivatePipeWire::~PrivatePipeWire() {
    env_.clear();
    std::string output;
    if (own_) {
        script("stop", output);
    } else if (!name_.empty() && unavailable_.empty() && failure_.empty()) {
        script("up", output); // a test that stopped it leaves it running for the next one
    }
}

bool PrivatePipeWire::stop() {
    std::string output;
    return script("down", output) == 0;
}

bool PrivatePipeWire::start() {
    std::string output;
    return script("up", output) == 0;
}

int PrivatePipeWire::script(const std::string& command, std::string& output) const {
    output.clear();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args = {TESSIRO_PIPEWIRE_SCRIPT, command, name_};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            output.append(buffer, std::size_t(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tessiro
