/*
 * Reads the real-time priority of the calling thread and applies one to it, so a value read on one
 * thread can be adopted by another. System call failures come back as 0 or false.
 */
#include "backends/bridge/RenderPriority.h"

#include <sched.h>

#include <algorithm>

namespace tessiro::bridge {

int realtimePriorityOfThisThread() noexcept {
    const int policy = sched_getscheduler(0);
    if (policy != SCHED_FIFO && policy != SCHED_RR) return 0;
    sched_param param{};
    if (sched_getparam(0, &param) != 0) return 0;
    return param.sched_priority;
}

bool adoptRealtimePriority(int priority) noexcept {
    sched_param param{};
    // SCHED_OTHER accepts only priority 0, which the zeroed param already holds.
    if (priority <= 0) return sched_setscheduler(0, SCHED_OTHER, &param) == 0;
    param.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_FIFO),
                                      sched_get_priority_max(SCHED_FIFO));
    return sched_setscheduler(0, SCHED_FIFO, &param) == 0;
}

} // namespace tessiro::bridge
