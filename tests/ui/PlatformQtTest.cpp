/*
 * Checks the Qt backends for the main loop, desktop and dialogs, and the text of the version
 * report. The main loop tests post tasks and then wait in QTest::qWaitFor, which runs the event
 * loop the tasks need. QtMainLoop takes its delays in seconds, while qWaitFor and QTimer take
 * milliseconds. The desktop and credits tests mostly compare tables of inputs with the expected
 * results.
 */
#include "backends/qt/QtDesktop.h"
#include "backends/qt/QtDialogs.h"
#include "backends/qt/QtMainLoop.h"
#include "ui/Credits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessiro;

TEST(QtMainLoop, workPostedFromAnotherThreadRunsOnTheMainThread) {
    QtMainLoop loop;
    std::atomic<bool> onMain{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        loop.post([&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
    });
    // Joining blocks the main thread, so post() must return without waiting for the task to run.
    worker.join();
    // onMain is written before ran, so it is final once ran is seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 2000));
    EXPECT_TRUE(onMain.load());
}

TEST(QtMainLoop, aCancelledTaskNeverRunsAndATimerMayCancelItselfWhileRunning) {
    QtMainLoop loop;
    bool cancelledRan = false;
    bool laterRan = false;
    TaskId cancelled = loop.postAfter(0.01, [&] { cancelledRan = true; });
    // Due 20 ms after the cancelled task, so by the time this one has run, the other would have
    // run too.
    loop.postAfter(0.03, [&] { laterRan = true; });
    loop.cancel(cancelled);
    loop.cancel(12345); // unknown ids are ignored

    int ticks = 0;
    // Declared before the timer starts, because the callback reads the id through a reference at
    // the third tick, long after startTimer has returned it.
    TaskId timer = 0;
    timer = loop.startTimer(0.005, [&] {
        if (++ticks == 3) loop.cancel(timer);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return laterRan && ticks == 3; }, 5000));
    // A fourth tick, had the timer not cancelled itself, would come before this task.
    bool after = false;
    loop.postAfter(0.02, [&] { after = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return after; }, 5000));
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(ticks, 3);
}

TEST(QtMainLoop, tasksDueCloseTogetherShareOneWakeUpButNeverRunBeforeTheyAreDue) {
    QtMainLoop loop;
    // Taken before anything is posted, so time spent posting can only lengthen the measured
    // delays, never make a task look early.
    const double start = loop.now();
    // The second is due within the first's lateness: both run when it is due, one after the
    // other in the same wake-up; the third is due too far after them to run with them.
    struct Case {
        double delay;
        double ranAt = 0;
    };
    std::vector<Case> cases{{0.100}, {0.110}, {0.300}};
    // The tasks keep references to the elements, so the vector must not grow from here on.
    for (Case& c : cases)
        loop.postAfter(c.delay, [&loop, &c] { c.ranAt = loop.now(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return cases[2].ranAt > 0; }, 5000));
    for (const Case& c : cases)
        EXPECT_GE(c.ranAt - start, c.delay);
    // With a wake-up each, the two would run about 10 ms apart (0.110 - 0.100).
    EXPECT_LT(cases[1].ranAt - cases[0].ranAt, 0.002);
}

TEST(QtMainLoop, otherTimersGoOnWhileATaskRunsANestedEventLoop) {
    QtMainLoop loop;
    int ticks = 0;
    // -1 means the nested loop has not finished; zero would be a real result, that of timers
    // standing still.
    int ticksInside = -1;
    TaskId timer = loop.startTimer(0.01, [&] { ++ticks; });
    // As a dialog does when a task opens one.
    loop.postAfter(0.005, [&] {
        const int before = ticks;
        QEventLoop nested;
        // 150 ms leaves room for about 15 ticks of 10 ms. Only two are asked for below, so a slow
        // machine still passes.
        QTimer::singleShot(150, &nested, &QEventLoop::quit);
        nested.exec();
        ticksInside = ticks - before;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticksInside >= 0; }, 5000));
    loop.cancel(timer);
    EXPECT_GE(ticksInside, 2);
}

TEST(QtDesktop, opensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://example.org/releases", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDesktop::isWebUrl(c.url), c.web) << c.url;
}

TEST(QtDesktop, namesTheProcessorFamiliesAsTheVersionReportDoes) {
    EXPECT_EQ(QtDesktop::cpuWordFor("x86_64"), "x86_64");
    EXPECT_EQ(QtDesktop::cpuWordFor("arm64"), "arm64");
    EXPECT_EQ(QtDesktop::cpuWordFor("riscv64"), "riscv64");
    QtDesktop desktop;
    // Ties this test to running on Linux.
    EXPECT_EQ(desktop.osName(), "Linux");
    EXPECT_FALSE(desktop.osVersion().empty());
}

TEST(Credits, theReportLeavesOutAZeroPatchAndABuildEqualToTheVersion) {
    EXPECT_EQ(Credits::versionReport("Orlo Tessiro", "1.2", std::string("45"), "Linux", "6.5.0",
                                     "x86_64"),
              "Orlo Tessiro 1.2 (45) · Linux 6.5 · x86_64");
    EXPECT_EQ(Credits::versionReport("Orlo Tessiro", "1.2", std::nullopt, "Linux", "6.1.3-18-amd64",
                                     "arm64"),
              "Orlo Tessiro 1.2 · Linux 6.1.3 · arm64");
    struct Case {
        const char* release;
        const char* shown;
    };
    // Only a patch of exactly zero is dropped: "6.5.3" keeps its 3, and the 10 in "6.10" is a
    // minor number. Whatever follows the dash goes. A text without numbers, or a number too large
    // for the integer types, comes back unchanged.
    const Case cases[] = {{"14.5.0", "14.5"},
                          {"6.1.0-18-amd64", "6.1"},
                          {"7.3.0-fc-v793", "7.3"},
                          {"6.5.3", "6.5.3"},
                          {"6.10", "6.10"},
                          {"rolling", "rolling"},
                          {"99999999999999999999999.1", "99999999999999999999999.1"}};
    for (const Case& c : cases)
        EXPECT_EQ(Credits::systemVersion(c.release), c.shown) << c.release;
}

TEST(QtDialogs, aConfirmationIsWideEnoughForItsSentenceAndAnswersWithTheButtonChosen) {
    QtDialogs dialogs;
    int width = 0;
    // alert() does not return until it is answered, so the click is queued beforehand and runs
    // inside the dialog's own event loop. The width is read there too, while the box is still
    // open.
    QTimer::singleShot(0, [&width] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->buttons().front()->click();
    });
    int answer = dialogs.alert("Delete setup 3 “Piano and strings”?", "This cannot be undone.",
                               {"Delete", "Cancel"}, 1);
    // The answer is the index into the list of buttons given: "Delete" is 0.
    EXPECT_EQ(answer, 0);
    EXPECT_GE(width, 360);
}
