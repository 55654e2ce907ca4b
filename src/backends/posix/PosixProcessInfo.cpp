/*
 * Reads the process's CPU time and memory, and the machine's memory and processor count, from
 * getrusage, sysconf and /proc. Where the system gives no answer, the memory figures are nullopt,
 * the CPU time is 0 and the processor count is 1.
 */
#include "backends/posix/PosixProcessInfo.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace tessiro {

namespace {

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

double PosixProcessInfo::cpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<std::uint64_t> PosixProcessInfo::residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file) return std::nullopt;
    unsigned long long size = 0, resident = 0;
    // Both figures are in pages: 2560 resident pages of 4096 bytes give 10485760 bytes.
    int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    long page = sysconf(_SC_PAGESIZE);
    if (read != 2 || page <= 0) return std::nullopt;
    return std::uint64_t(resident) * std::uint64_t(page);
}

std::optional<std::uint64_t> PosixProcessInfo::proportionalBytes() {
    if (std::FILE* file = std::fopen("/proc/self/smaps_rollup", "re")) {
        char line[256];
        std::optional<std::uint64_t> found;
        while (!found && std::fgets(line, sizeof line, file)) {
            unsigned long long kilobytes = 0;
            // The pattern must match from the start of the line, so Pss_Anon: and its like do not
            // count. The kernel's kB is 1024 bytes.
            if (std::sscanf(line, "Pss: %llu kB", &kilobytes) == 1) found = kilobytes * 1024;
        }
        std::fclose(file);
        if (found) return found;
    }
    // This function is static and residentBytes() is not, hence the temporary object.
    return PosixProcessInfo().residentBytes();
}

std::optional<std::uint64_t> PosixProcessInfo::physicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return std::nullopt;
    return std::uint64_t(pages) * std::uint64_t(page);
}

int PosixProcessInfo::activeProcessorCount() {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

} // namespace tessiro
