#pragma once

#include <cstddef>

namespace tessiro::test {

// Counts the operator new calls the current thread makes while a guard is armed on it, so a
// test can show that a render cycle allocates nothing. Guards nest.
class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations by this thread since this guard was made.
    std::size_t count() const;

private:
    std::size_t start_;
};

} // namespace tessiro::test
