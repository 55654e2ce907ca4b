#pragma once

#include <cstdint>
#include <optional>

namespace tessiro {

// What the operating system knows about the running process. Main thread.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    // User plus system time the process has used since it began, in seconds.
    virtual double cpuSeconds() = 0;
    // The process's resident memory in bytes; absent when it cannot be read.
    virtual std::optional<std::uint64_t> residentBytes() = 0;
    // The machine's physical memory in bytes; absent when it cannot be read.
    virtual std::optional<std::uint64_t> physicalMemoryBytes() { return std::nullopt; }
    // Processors currently online, at least 1.
    virtual int activeProcessorCount() = 0;
};

} // namespace tessiro
