#include "util/Diagnostics.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tessiro {

namespace {
std::mutex sinkMutex;
std::function<void(std::string_view)> testSink;
} // namespace

void diagnostic(std::string_view line) {
    std::lock_guard guard(sinkMutex);
    if (testSink) {
        testSink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setDiagnosticSinkForTesting(std::function<void(std::string_view)> sink) {
    std::lock_guard guard(sinkMutex);
    testSink = std::move(sink);
}

} // namespace tessiro
