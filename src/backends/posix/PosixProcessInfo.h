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
};

} // namespace tessiro
