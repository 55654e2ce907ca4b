#pragma once

#include <cstddef>

namespace tessiro::test {

// Counts what the current thread allocates and frees through operator new/delete (every
// variant: plain, array, aligned, nothrow, sized) while the guard lives. The test binary
// replaces the global operators for this; other threads are not counted.
//
//     AllocationGuard guard;
//     router.process(cycle);
//     EXPECT_EQ(guard.count(), 0u);
class AllocationGuard {
public:
    AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations made by this thread since the guard was made.
    std::size_t count() const;
    // Deallocations made by this thread since the guard was made.
    std::size_t freeCount() const;

private:
    std::size_t allocationsAtStart_;
    std::size_t freesAtStart_;
};

} // namespace tessiro::test
