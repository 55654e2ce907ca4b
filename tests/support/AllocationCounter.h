#pragma once

#include <cstddef>

namespace tessiro::test {

// Counts what the current thread allocates and frees while the guard lives; other threads
// are not counted. The test binaries replace the global operator new and delete (every
// variant: plain, array, aligned, nothrow, sized) and, outside sanitizer builds, malloc and
// its family too, so that C libraries and plug-ins are seen as well.
//
//     AllocationGuard guard;
//     router.process(cycle);
//     EXPECT_EQ(guard.count(), 0u);
class AllocationGuard {
public:
    AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations through operator new made by this thread since the guard was made.
    std::size_t count() const;
    // Deallocations through operator delete made by this thread since the guard was made.
    std::size_t freeCount() const;
    // Every heap allocation of this thread since the guard was made (operator new, malloc,
    // calloc, realloc and the aligned ones), wherever it comes from; 0 unless countsMalloc().
    std::size_t mallocCount() const;
    // False in sanitizer builds, whose own allocator must not be replaced.
    static bool countsMalloc();

private:
    std::size_t allocationsAtStart_;
    std::size_t freesAtStart_;
    std::size_t heapAtStart_;
};

} // namespace tessiro::test
