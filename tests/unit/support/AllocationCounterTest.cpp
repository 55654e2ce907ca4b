/*
 * Checks the allocation counter itself: one test makes and frees a known number of blocks, the
 * other shows that earlier allocations and those of another thread stay out of the count.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

using tessiro::test::AllocationGuard;

namespace {
// Keeps the compiler from eliding the allocations under test.
void* volatile escape;
} // namespace

TEST(AllocationGuard, countsEveryKindOfAllocationOfItsThread) {
    AllocationGuard guard;
    auto* single = new int(1);
    escape = single;
    auto* array = new int[4];
    escape = array;
    auto* aligned = new (std::align_val_t{64}) char[100];
    escape = aligned;
    auto* unthrowing = new (std::nothrow) double(2);
    escape = unthrowing;
    // make_shared puts the object and its control block into one allocation, so this adds 1, not
    // 2, and the reset below frees 1.
    auto shared = std::make_shared<long>(3);
    escape = shared.get();
    EXPECT_EQ(guard.count(), 5u);

    delete single;
    delete[] array;
    ::operator delete[](aligned, std::align_val_t{64});
    delete unthrowing;
    shared.reset();
    EXPECT_EQ(guard.freeCount(), 5u);
}

TEST(AllocationGuard, ignoresOtherThreadsAndWhatCameBefore) {
    auto early = std::make_unique<int>(0);
    AllocationGuard guard;
    std::thread other;
    {
        AllocationGuard outsideTheThread;
        other = std::thread([] {
            auto p = std::make_unique<int[]>(64);
            escape = p.get();
        });
        // The join comes before the count, so the other thread's array has been both allocated and
        // freed by then.
        other.join();
        // Starting a thread allocates its state here, but nothing of what it did counts.
        EXPECT_LE(outsideTheThread.count(), 1u);
    }
    AllocationGuard quiet;
    int onTheStack = 4;
    escape = &onTheStack;
    EXPECT_EQ(quiet.count(), 0u);
    EXPECT_EQ(quiet.freeCount(), 0u);
}
