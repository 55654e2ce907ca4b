/*
 * Counts lock and wait calls per thread by defining the pthread and semaphore functions in front
 * of glibc's. Each replacement adds one to the counter its thread has open, if any, and passes the
 * call on. One macro list yields the cached pointers, the start-up lookup and the replacements, so
 * a new entry reaches all three. A LockScope points the thread-local at its own field and restores
 * the previous pointer when it ends.
 */
#include "integration/support/LockCounter.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSIRO_COUNT_LOCKS 0
#else
#define TESSIRO_COUNT_LOCKS 1
#endif

// Every call that takes a lock or waits: name, parameters, arguments.
#define TESSIRO_LOCK_CALLS(X)                                                                      \
    X(pthread_mutex_lock, (pthread_mutex_t * m), (m))                                              \
    X(pthread_mutex_trylock, (pthread_mutex_t * m), (m))                                           \
    X(pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t))                   \
    X(pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t), (m, c, t))   \
    X(pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))                                          \
    X(pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))                                          \
    X(pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t))               \
    X(pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t))               \
    X(pthread_rwlock_clockrdlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t),          \
      (l, c, t))                                                                                   \
    X(pthread_rwlock_clockwrlock, (pthread_rwlock_t * l, clockid_t c, const timespec* t),          \
      (l, c, t))                                                                                   \
    X(pthread_cond_wait, (pthread_cond_t * v, pthread_mutex_t * m), (v, m))                        \
    X(pthread_cond_timedwait, (pthread_cond_t * v, pthread_mutex_t * m, const timespec* t),        \
      (v, m, t))                                                                                   \
    X(pthread_cond_clockwait,                                                                      \
      (pthread_cond_t * v, pthread_mutex_t * m, clockid_t c, const timespec* t), (v, m, c, t))     \
    X(pthread_spin_lock, (pthread_spinlock_t * s), (s))                                            \
    X(sem_wait, (sem_t * s), (s))                                                                  \
    X(sem_timedwait, (sem_t * s, const timespec* t), (s, t))                                       \
    X(sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))

namespace {
// Constant-initialised, so reading it never allocates or locks.
thread_local std::size_t* counter = nullptr;

inline void note() {
    // Null outside a scope, so calls there go through uncounted.
    if (counter) ++*counter;
}

// glibc's own function of that name, behind this binary. Looked up at start-up (below), so that
// no counted scope pays for it; dlsym takes its locks without these functions.
template <class F> F next(std::atomic<void*>& cached, const char* name) {
    // A call that comes before the start-up lookup finds null here and does the lookup itself. Two
    // threads doing so at once store the same address.
    void* f = cached.load(std::memory_order_acquire);
    if (!f) {
        // RTLD_NEXT skips this binary's own definition; finding that one would make the
        // replacement call itself without end.
        f = dlsym(RTLD_NEXT, name);
        cached.store(f, std::memory_order_release);
    }
    return reinterpret_cast<F>(f);
}

#define TESSIRO_DECLARE_NEXT(name, params, args) std::atomic<void*> name##Next{nullptr};
TESSIRO_LOCK_CALLS(TESSIRO_DECLARE_NEXT)

#define TESSIRO_RESOLVE_NEXT(name, params, args) next<decltype(&name)>(name##Next, #name);
__attribute__((constructor)) void resolveLockCalls() {
    TESSIRO_LOCK_CALLS(TESSIRO_RESOLVE_NEXT)
}
} // namespace

namespace tessiro::test {

// Scopes nest, but an inner one keeps its calls to itself: 2 locks, then 3 in an inner scope, then
// 1 more give 3 for each scope. They must end in reverse order, on the thread that opened them.
LockScope::LockScope() : outer_(counter) {
    counter = &count_;
}
LockScope::~LockScope() {
    counter = outer_;
}
bool LockScope::counting() {
    // Ask this before relying on a count: without the replacements, count() stays 0 whatever the
    // code does.
    return TESSIRO_COUNT_LOCKS;
}

} // namespace tessiro::test

#if TESSIRO_COUNT_LOCKS
// Counts before passing the call on, so a failed trylock or a timed-out wait counts too. The
// caller gets the real function's result unchanged.
#define TESSIRO_COUNTED(name, params, args)                                                        \
    int name params {                                                                              \
        note();                                                                                    \
        return next<decltype(&name)>(name##Next, #name) args;                                      \
    }
extern "C" {
TESSIRO_LOCK_CALLS(TESSIRO_COUNTED)
}
#endif
