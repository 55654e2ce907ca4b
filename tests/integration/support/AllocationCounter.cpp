/*
 * Replaces the C allocation functions with versions that add one to the calling thread's current
 * counter and then forward to glibc. An open AllocationScope points that counter at its own count_
 * and puts the previous pointer back when it closes. With no scope open the pointer is null and
 * nothing is counted. free needs no replacement, as the memory still comes from glibc.
 */
#include "integration/support/AllocationCounter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSIRO_COUNT_ALLOCATIONS 0
#else
#define TESSIRO_COUNT_ALLOCATIONS 1
#endif

// glibc's own allocator under its internal names: the replacements below count, then forward.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// Constant-initialised, so reading it never allocates.
thread_local std::size_t* counter = nullptr;

inline void note() {
    if (counter) ++*counter;
}
} // namespace

namespace tessiro::test {

// Scopes nest: an inner one takes over the counting, so the outer one misses what is allocated
// meanwhile. They must close in reverse order on the thread that opened them.
AllocationScope::AllocationScope() : outer_(counter) {
    counter = &count_;
}
AllocationScope::~AllocationScope() {
    counter = outer_;
}
bool AllocationScope::counting() {
    return TESSIRO_COUNT_ALLOCATIONS;
}

} // namespace tessiro::test

#if TESSIRO_COUNT_ALLOCATIONS
extern "C" {

void* malloc(std::size_t size) {
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    // Counts one per call, even when the block is resized in place.
    note();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    note();
    // The second test is zero for powers of two: 16 & 15 is 0, but 24 & 23 is 16, so 24 is
    // refused. Errors are returned and leave *result untouched.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *result = pointer;
    return 0;
}

} // extern "C"
#endif
