#include "util/Diagnostics.h"

#include <algorithm>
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

// A line is cut to this, and a write holds at most this much of them, so that a write with the
// count of dropped lines before it still fits in PIPE_BUF.
constexpr std::size_t writeRoom = PIPE_BUF - 128;

// Standard output may be a pipe that nobody reads. A write of at most PIPE_BUF bytes to a pipe
// that polls writable never blocks, so lines are only written then; otherwise they are
// counted, and the count comes out with the next lines that fit. `lines` ends in a newline.
void writeWithoutBlocking(std::string_view lines, std::size_t count) {
    std::string text;
    if (droppedLines > 0) {
        text = "… pominięto linii diagnostycznych: " + std::to_string(droppedLines) + "\n";
    }
    text += lines;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) {
        droppedLines += count;
        return;
    }
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            droppedLines += count;
            return;
        }
        done += std::size_t(n);
    }
    droppedLines = 0;
}

void append(std::string& text, std::string_view line) {
    text += line.substr(0, writeRoom);
    text += '\n';
}
} // namespace

void diagnostic(std::string_view line) {
    std::lock_guard guard(sinkMutex);
    if (testSink) {
        testSink(line);
        return;
    }
    std::string text;
    append(text, line);
    writeWithoutBlocking(text, 1);
}

void diagnostics(const std::vector<std::string>& lines) {
    std::lock_guard guard(sinkMutex);
    if (testSink) {
        for (const auto& line : lines)
            testSink(line);
        return;
    }
    std::string text;
    std::size_t count = 0;
    for (const auto& line : lines) {
        if (count > 0 && text.size() + std::min(line.size(), writeRoom) + 1 > writeRoom) {
            writeWithoutBlocking(text, count);
            text.clear();
            count = 0;
        }
        append(text, line);
        ++count;
    }
    if (count > 0) writeWithoutBlocking(text, count);
}

void setDiagnosticSinkForTesting(std::function<void(std::string_view)> sink) {
    std::lock_guard guard(sinkMutex);
    testSink = std::move(sink);
}

} // namespace tessiro
