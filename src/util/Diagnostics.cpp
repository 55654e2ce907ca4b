#include "util/Diagnostics.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace tessiro {

namespace {
std::mutex sinkMutex;
std::function<void(std::string_view)> testSink;
std::size_t droppedLines = 0; // guarded by sinkMutex

// Standard output may be a pipe that nobody reads. A write of at most PIPE_BUF bytes to a pipe
// that polls writable never blocks, so a line is only written then; otherwise it is counted,
// and the count comes out with the next line that fits.
void writeWithoutBlocking(std::string_view line) {
    std::string text;
    if (droppedLines > 0) {
        text = "… pominięto linii diagnostycznych: " + std::to_string(droppedLines) + "\n";
    }
    text += line.substr(0, PIPE_BUF - 128);
    text += '\n';
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) {
        ++droppedLines;
        return;
    }
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ++droppedLines;
            return;
        }
        done += std::size_t(n);
    }
    droppedLines = 0;
}
} // namespace

void diagnostic(std::string_view line) {
    std::lock_guard guard(sinkMutex);
    if (testSink) {
        testSink(line);
        return;
    }
    writeWithoutBlocking(line);
}

void setDiagnosticSinkForTesting(std::function<void(std::string_view)> sink) {
    std::lock_guard guard(sinkMutex);
    testSink = std::move(sink);
}

} // namespace tessiro
