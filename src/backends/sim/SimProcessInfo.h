/*
 * Answers process and machine queries from public fields the test can change between calls;
 * nothing is measured.
 */
#pragma once

#include "platform/ProcessInfo.h"

namespace tessiro {

// Figures the test sets.
class SimProcessInfo final : public ProcessInfo {
public:
    double cpuSeconds() override { return cpu; }
    std::optional<std::uint64_t> residentBytes() override { return resident; }
    std::optional<std::uint64_t> physicalMemoryBytes() override { return physical; }
    int activeProcessorCount() override { return processors; }

    double cpu = 0;
    std::optional<std::uint64_t> resident = 200u << 20; // absent: the query fails
    // Widened before the shift, since 16 << 30 is 2^34 and does not fit 32 bits.
    std::optional<std::uint64_t> physical = std::uint64_t(16) << 30;
    int processors = 4;
};

} // namespace tessiro
