/*
 * The queue is checked first on one thread, for its behaviour when empty, full and peeked at, and
 * then with one producer and one consumer thread polling it without any other synchronisation.
 */
#include "util/SpscQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

using namespace tessiro;

TEST(PolledSpscQueue, AnEmptyQueueGivesNothingAndAFullOneRefuses) {
    PolledSpscQueue<int> queue(2);
    int value = 0;
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.try_dequeue(value));
    EXPECT_EQ(queue.peek(), nullptr);
    int pushed = 0;
    // The number pushed serves as the value too, so draining can check the order. The queue may
    // hold more than the 2 asked for, hence the lower bound below.
    while (queue.try_enqueue(pushed))
        ++pushed;
    ASSERT_GE(pushed, 2);
    for (int expected = 0; expected < pushed; ++expected) {
        ASSERT_FALSE(queue.empty());
        ASSERT_TRUE(queue.try_dequeue(value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.try_dequeue(value));
}

TEST(PolledSpscQueue, PeekAndPopTakeTheOldestElement) {
    PolledSpscQueue<int> queue(4);
    ASSERT_TRUE(queue.try_emplace(7));
    ASSERT_TRUE(queue.try_emplace(8));
    ASSERT_NE(queue.peek(), nullptr);
    // Peeking leaves the element in place; pop then removes it without handing it over.
    EXPECT_EQ(*queue.peek(), 7);
    EXPECT_TRUE(queue.pop());
    EXPECT_EQ(*queue.peek(), 8);
    EXPECT_TRUE(queue.pop());
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.pop());
}

TEST(PolledSpscQueue, AConsumerPollingAcrossThreadsGetsEveryElementInOrder) {
    constexpr std::uint32_t count = 50000;
    // With 64 slots for 50000 elements the storage is reused many times, and either side may find
    // the queue full or empty.
    PolledSpscQueue<std::uint32_t> queue(64);
    std::thread producer([&] {
        for (std::uint32_t i = 0; i < count;) {
            // A refused value is offered again, because i moves on only after success.
            if (queue.try_enqueue(i)) ++i;
        }
    });
    std::uint32_t next = 0;
    bool inOrder = true;
    while (next < count) {
        std::uint32_t value;
        if (!queue.try_dequeue(value)) continue;
        inOrder &= value == next;
        ++next;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.empty());
}
