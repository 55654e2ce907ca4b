/*
 * Replaces the global allocation functions with ones that raise per-thread counters and then
 * forward to the allocator underneath. The operator new variants meet in allocate() and
 * allocateAligned(), the operator delete variants in release(). An AllocationGuard copies the
 * counters when made and later reports the differences, so guards can nest, but each must be read
 * on the thread that made it. free() itself is not replaced, so the count of frees covers operator
 * delete alone.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSIRO_COUNT_MALLOC 0
#else
#define TESSIRO_COUNT_MALLOC 1
#endif

#if TESSIRO_COUNT_MALLOC
// glibc's own allocator under its internal names: the replacements count, then forward.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}
#endif

namespace {

// Plain integers with constant initialisation: safe to touch from operator new or malloc at
// any point of a thread's life, and no allocation of their own.
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;
// Raised by the malloc family and by the raw helpers below operator new, so one plain new adds to
// both this and allocations.
thread_local std::size_t heapAllocations = 0;

// The allocator underneath operator new: glibc's directly where malloc is counted (so one
// allocation counts once), else the sanitizer's malloc.
void* rawAllocate(std::size_t size) {
#if TESSIRO_COUNT_MALLOC
    ++heapAllocations;
    return __libc_malloc(size);
#else
    return std::malloc(size);
#endif
}

void* rawAllocateAligned(std::size_t align, std::size_t size) {
#if TESSIRO_COUNT_MALLOC
    ++heapAllocations;
    return __libc_memalign(align, size);
#else
    void* p = nullptr;
    // posix_memalign reports failure through its return value, not errno, and p is used only when
    // that is zero.
    return posix_memalign(&p, align, size) == 0 ? p : nullptr;
#endif
}

// One call counts once in allocations however often the loop repeats; where malloc is counted,
// each attempt also adds to heapAllocations.
void* allocate(std::size_t size) {
    ++allocations;
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, which the loop would take for failure.
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = rawAllocate(size)) return p;
        // The standard protocol: the handler may free memory, install another handler or throw,
        // and then the allocation is tried again. Without a handler the failure becomes bad_alloc.
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign needs a multiple of the pointer size: with 8-byte pointers a requested
    // alignment of 4 becomes 8, which still satisfies the caller.
    if (align < sizeof(void*)) align = sizeof(void*);
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = rawAllocateAligned(align, size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* p) noexcept {
    // Deleting null is legal and does nothing, so it is not counted as a free.
    if (!p) return;
    ++frees;
    // free() takes plain and aligned blocks alike, which lets every operator delete variant share
    // this function.
    std::free(p);
}

} // namespace

namespace tessiro::test {

AllocationGuard::AllocationGuard()
    : allocationsAtStart_(allocations), freesAtStart_(frees), heapAtStart_(heapAllocations) {}

std::size_t AllocationGuard::count() const {
    return allocations - allocationsAtStart_;
}

std::size_t AllocationGuard::freeCount() const {
    return frees - freesAtStart_;
}

std::size_t AllocationGuard::mallocCount() const {
    return heapAllocations - heapAtStart_;
}

bool AllocationGuard::countsMalloc() {
    return TESSIRO_COUNT_MALLOC;
}

} // namespace tessiro::test

#if TESSIRO_COUNT_MALLOC
extern "C" {

// Must not call malloc or std::malloc, which would lead back here without end.
void* malloc(std::size_t size) {
    ++heapAllocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    ++heapAllocations;
    return __libc_calloc(count, size);
}

// Each call counts as one allocation, even when it shrinks a block or leaves it in place.
void* realloc(void* pointer, std::size_t size) {
    ++heapAllocations;
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    ++heapAllocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++heapAllocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    ++heapAllocations;
    // The alignment must be a multiple of the pointer size and a power of two. With 8-byte
    // pointers, 4 fails the first test; 24 passes it, but 24 & 23 is 16, so it is refused too. A
    // refused call has already been counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    // The error goes back as the return value, and *result stays untouched unless the allocation
    // succeeds.
    if (!pointer) return ENOMEM;
    *result = pointer;
    return 0;
}

} // extern "C"
#endif

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// allocate() may throw bad_alloc, or whatever the new handler throws. Nothing may leave a noexcept
// function, or the program terminates, so each exception becomes null here and in the other
// nothrow variants.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
// The size, like the alignment in the variants below, is ignored: free() needs only the pointer.
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
