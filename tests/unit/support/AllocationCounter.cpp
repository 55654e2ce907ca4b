/*
 * Replaces the global operator new and delete for the whole program so that tests can count
 * allocations and frees. Every form of new ends in allocate() or allocateAligned(), and every form
 * of delete in release(), which between them keep two counters per thread. An AllocationGuard
 * notes both counters when it is made and reports how far they have moved since.
 */
#include "unit/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain integers with constant initialisation: safe to touch from operator new at any point of
// a thread's life, and no allocation of their own.
thread_local std::size_t allocations = 0;
// Counted on the thread that frees, which need not be the one that allocated.
thread_local std::size_t frees = 0;

void* allocate(std::size_t size) {
    // Counted once per request, before the attempt, so retries add nothing and a request that
    // fails still counts.
    ++allocations;
    // malloc(0) may return null, which would look like exhausted memory, while operator new must
    // return a real pointer even for size 0.
    if (size == 0) size = 1;
    // The handler may release some memory and return, in which case the request is tried again.
    // With no handler set the loop ends by throwing.
    for (;;) {
        if (void* p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments smaller than a pointer, so with 8-byte pointers a request
    // for 2 becomes 8.
    if (align < sizeof(void*)) align = sizeof(void*);
    if (size == 0) size = 1;
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, align, size) == 0) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* p) noexcept {
    // Deleting null is allowed and does nothing, so it is not counted as a free.
    if (!p) return;
    ++frees;
    // free() accepts memory from both malloc and posix_memalign, so one release serves the plain
    // and the aligned forms.
    std::free(p);
}

} // namespace

namespace tessiro::test {

// The counters are never reset, so guards can be nested, each with its own starting point.
AllocationGuard::AllocationGuard() : allocationsAtStart_(allocations), freesAtStart_(frees) {}

std::size_t AllocationGuard::count() const {
    // Must be read on the thread that made the guard, since another thread has counters of its
    // own.
    return allocations - allocationsAtStart_;
}

std::size_t AllocationGuard::freeCount() const {
    return frees - freesAtStart_;
}

} // namespace tessiro::test

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// The nothrow forms report failure as null, so whatever allocate() or a new handler throws has to
// be caught here.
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
// The size and alignment passed to these forms are not needed, because free() works from the
// pointer alone.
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
