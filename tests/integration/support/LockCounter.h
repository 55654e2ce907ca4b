#pragma once

#include <cstddef>

namespace tessiro::test {

// Counts the locks and waits (mutexes, read-write locks, condition variables, semaphores) that
// the calling thread takes while the scope is open, in this process and every library it loaded.
// The integration binary interposes the pthread and semaphore calls for this.
class LockScope {
public:
    LockScope();
    ~LockScope();
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

    std::size_t count() const { return count_; }
    // False in sanitizer builds, whose own interceptors must stay in place: nothing is counted.
    static bool counting();

private:
    std::size_t count_ = 0;
    std::size_t* outer_;
};

} // namespace tessiro::test
