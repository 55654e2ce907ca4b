#pragma once

#include <cstddef>

namespace tessiro::test {

// Counts the heap allocations (malloc and friends, hence also operator new) that the calling
// thread makes while the scope is open, in this process and every library it loaded.
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    std::size_t count() const { return count_; }
    // False in sanitizer builds, whose own allocator must not be replaced: nothing is counted.
    static bool counting();

private:
    std::size_t count_ = 0;
    std::size_t* outer_;
};

} // namespace tessiro::test
