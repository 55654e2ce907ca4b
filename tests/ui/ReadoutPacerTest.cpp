#include "ui/ReadoutPacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessiro;

// Real time on Qt's loop: the pacer measures its interval with the system's clock.
TEST(ReadoutPacer, newsWithinAnIntervalWaitsForItsEndAndGoesOutTogetherAtTheLatestAfterIt) {
    QObject first, second;
    int firstTold = 0, secondTold = 0;
    auto& pacer = ReadoutPacer::instance();
    QElapsedTimer clock;
    clock.start();

    // Nothing told yet in this process: the first news goes out as soon as its caller is done.
    pacer.schedule(&first, [&] { ++firstTold; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTold == 1; }, 2000));
    EXPECT_LT(clock.elapsed(), ReadoutPacer::intervalMs);

    clock.start();
    qint64 toldAfter = -1;
    pacer.schedule(&first, [&] { ++firstTold; });
    pacer.schedule(&second, [&] { ++secondTold; });
    pacer.schedule(&second, [&] { // replaces the one waiting
        secondTold += 10;
        toldAfter = clock.elapsed();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondTold > 0; }, 2000));
    EXPECT_GE(toldAfter, ReadoutPacer::intervalMs - 1);
    EXPECT_EQ(firstTold, 2);
    EXPECT_EQ(secondTold, 10);

    // A cancelled one never goes out, though the news after it does.
    pacer.schedule(&first, [&] { ++firstTold; });
    pacer.cancel(&first);
    pacer.schedule(&second, [&] { secondTold += 100; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondTold == 110; }, 2000));
    EXPECT_EQ(firstTold, 2);
}
