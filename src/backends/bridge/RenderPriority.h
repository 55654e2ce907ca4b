#pragma once

// A bridge renders in step with Tessiro's render thread, so it runs at that thread's real-time
// priority; otherwise any busy process on the machine delays every bridged slot's answer.
namespace tessiro::bridge {

// The SCHED_FIFO or SCHED_RR priority of the calling thread, 0 when it is not real time.
// Only system calls, no lock: safe on the render thread.
int realtimePriorityOfThisThread() noexcept;
// Gives the calling thread SCHED_FIFO at `priority` (clamped to the system's range), or the
// normal policy for 0. False when the system does not allow it.
bool adoptRealtimePriority(int priority) noexcept;

} // namespace tessiro::bridge
