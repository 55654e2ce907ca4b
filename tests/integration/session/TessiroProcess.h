#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessiro::test {

// Checks the condition every few milliseconds until it holds; false after the time-out.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = 20);

// The tessiro program run as a child process, its output collected in files.
class TessiroProcess {
public:
    // Environment changes: a value sets the variable, absent removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    TessiroProcess(const std::vector<std::string>& arguments, const Environment& changes,
                   const std::string& outputFolder);
    ~TessiroProcess(); // kills the process if it still runs
    TessiroProcess(const TessiroProcess&) = delete;
    TessiroProcess& operator=(const TessiroProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits until standard output holds `text`; false after the time-out.
    bool waitForOutput(const std::string& text, double timeoutSeconds = 20);
    std::string output() const;
    std::string errors() const;
    void signal(int sig);
    // The exit status, or absent when it has not ended in time (or ended by a signal).
    std::optional<int> waitForExit(double timeoutSeconds = 20);

private:
    pid_t pid_ = -1;
    std::string out_;
    std::string err_;
    bool reaped_ = false;
    std::optional<int> exitStatus_; // absent when it ended by a signal
};

} // namespace tessiro::test
