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
    QTest::qWait(ReadoutPacer::intervalMs + ReadoutPacer::graceMs); // past earlier tests' news

    pacer.schedule(&first, [&] { ++firstTold; });
    QTest::qWait(1);
    EXPECT_EQ(firstTold, 1); // at once, after its caller

    QElapsedTimer clock;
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

    pacer.schedule(&first, [&] { ++firstTold; });
    pacer.cancel(&first);
    QTest::qWait(ReadoutPacer::intervalMs + ReadoutPacer::graceMs + 50);
    EXPECT_EQ(firstTold, 2);
}
