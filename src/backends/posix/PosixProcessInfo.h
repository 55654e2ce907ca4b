#pragma once

#include "platform/ProcessInfo.h"

namespace tessiro {

// getrusage for the CPU time, /proc/self/statm for the resident set.
class PosixProcessInfo final : public ProcessInfo {
public:
    double cpuSeconds() override;
    std::optional<std::uint64_t> residentBytes() override;
    std::optional<std::uint64_t> physicalMemoryBytes() override;
    int activeProcessorCount() override;

    // This process's share of the memory it touches (shared pages split among their users,
    // /proc/self/smaps_rollup), or its resident set where the kernel does not tell.
    static std::optional<std::uint64_t> proportionalBytes();
};

} // namespace tessiro
