/*
 * Checks the load strip's texts, colours, tooltips and repaints against a load monitor on
 * simulated services. Most tests start the monitor, write its figures directly and read the labels
 * back straight after, so a set value has to reach its label without an event loop round.
 * Painting, by contrast, needs settle() first. The language is global state, so tests switch it
 * and then rebuild the view with make(), and the fixture puts English back. The last test looks
 * for the same strip inside the full window.
 */
#include "Screenshots.h"
#include "UiFixture.h"

#include "backends/sim/SimProcessInfo.h"
#include "load/LoadMonitor.h"
#include "ui/LoadMeterView.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace tessiro;
using namespace tessiro::test;

namespace {

QColor colourOf(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Qt drops a destroyed event filter by itself, so a counter can be a local that dies before
    // the widget it watches.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

// A strip on its own, over a monitor on the simulated platform, on the window's background.
class LoadStrip : public ::testing::Test {
protected:
    // The language is set before make(), since a test run earlier in the process could have
    // changed it.
    LoadStrip() {
        Lang::setPolishForTesting(false);
        make();
    }
    ~LoadStrip() override { Lang::setPolishForTesting(false); }

    void make() {
        // The old view goes first, so two views built here never follow the monitor at the same
        // time.
        view.reset();
        view = std::make_unique<LoadMeterView>(monitor, true);
        QPalette p = view->palette();
        p.setColor(QPalette::Window, Theme::bg());
        view->setPalette(p);
        view->setAutoFillBackground(true);
        view->show();
        settle();
    }
    static void settle() {
        QApplication::processEvents();
        // The second round handles events that were caused by the first, such as a repaint after a
        // layout change.
        QApplication::processEvents();
    }
    // Needs a view built with CPU and RAM; a narrow one returns null for those two labels.
    QStringList shown() const {
        return {view->dspValue()->text(), view->cpuValue()->text(), view->ramValue()->text(),
                view->dropoutsValue()->text()};
    }

    // Declaration order matters: the monitor is built from the four members above it, and the view
    // comes last so that it is destroyed before the monitor it shows.
    SimClock clock{1000};
    SimMainLoop loop{clock};
    SimAudioSystem audio{&clock};
    SimProcessInfo process;
    LoadMonitor monitor{loop, clock, audio, &process};
    std::unique_ptr<LoadMeterView> view;
};

class LoadStripInWindow : public UiFixture {};

} // namespace

TEST_F(LoadStrip, whileNotMeasuringEveryValueIsAGreyedDash) {
    EXPECT_EQ(shown(), QStringList({"–", "–", "–", "–"}));
    for (QLabel* value : {view->dspValue(), view->cpuValue(), view->ramValue()})
        EXPECT_LT(colourOf(value).alphaF(), 0.5);
    monitor.start(48000);
    EXPECT_NE(view->dspValue()->text(), "–");
    EXPECT_EQ(colourOf(view->dspValue()).alphaF(), 1.0);
    // Gives the row a real figure, so that stopping has something to replace with the dash.
    monitor.dsp.set(0.5);
    monitor.stop();
    EXPECT_EQ(shown(), QStringList({"–", "–", "–", "–"})) << "stopping greys the row";
}

TEST_F(LoadStrip, figuresShowAsPercentMegabytesAndGigabytesWithTheirColours) {
    monitor.start(48000);
    struct Case {
        double dsp;
        const char* text;
        QColor colour;
    };
    const Case cases[] = {
        {0.99914, "100%", Theme::red()},   {0.9, "90%", Theme::red()},
        {0.895, "90%", Theme::orange()},   {0.7, "70%", Theme::orange()},
        {0.69, "69%", Theme::secondary()}, {0.005, "1%", Theme::secondary()},
        {2.5, "250%", Theme::red()},
    };
    // The text is rounded but the colour follows the unrounded value: 0.895 reads "90%" and is
    // still orange, while 0.9 is red. Orange begins at 0.7, a half percent rounds up to "1%", and
    // 2.5 shows that overload is not capped at 100%.
    for (const auto& c : cases) {
        monitor.dsp.set(c.dsp);
        EXPECT_EQ(view->dspValue()->text(), c.text) << c.dsp;
        EXPECT_EQ(colourOf(view->dspValue()), c.colour) << c.dsp;
    }

    monitor.cpu.set(0.125); // 8 processors, one busy core
    EXPECT_EQ(view->cpuValue()->text(), "13%");
    // 1572864000 bytes are 1500 MB, or 1.46 GB, shown with one decimal as 1.5.
    monitor.ramBytes.set(1572864000);
    EXPECT_EQ(view->ramValue()->text(), "1.5 GB");
    monitor.ramBytes.set(734003200);
    EXPECT_EQ(view->ramValue()->text(), "700 MB");
    // One byte short of 1 GB stays in megabytes and is cut to 1023, not rounded up to 1024.
    monitor.ramBytes.set(1073741823);
    EXPECT_EQ(view->ramValue()->text(), "1023 MB");
    EXPECT_EQ(colourOf(view->cpuValue()), Theme::secondary());
    EXPECT_EQ(colourOf(view->ramValue()), Theme::secondary());

    EXPECT_EQ(view->dropoutsValue()->text(), "0");
    EXPECT_EQ(colourOf(view->dropoutsValue()), Theme::secondary());
    monitor.dropouts.set(3);
    EXPECT_EQ(view->dropoutsValue()->text(), "3");
    EXPECT_EQ(colourOf(view->dropoutsValue()), Theme::orange());
}

TEST_F(LoadStrip, clickingTheDropoutsResetsThem) {
    monitor.start(48000);
    monitor.dropouts.set(4);
    QAbstractButton* button = view->dropoutsButton();
    EXPECT_EQ(button->accessibleName(), "Dropouts");
    // On the figure itself, not only on the button's edge.
    QPoint onValue = view->dropoutsValue()->mapTo(button, view->dropoutsValue()->rect().center());
    // mouseClick takes a position local to the button, hence the mapping from the label's own
    // coordinates.
    QTest::mouseClick(button, Qt::LeftButton, {}, onValue);
    EXPECT_EQ(monitor.dropouts.get(), 0);
    EXPECT_EQ(view->dropoutsValue()->text(), "0");
}

TEST_F(LoadStrip, tooltipsAndTitlesSpeakTheLanguageOfTheRun) {
    EXPECT_EQ(view->dropoutsButton()->toolTip(),
              "How many times the computer couldn't compute the sound in time (a possible "
              "click). Click to reset.");
    EXPECT_EQ(view->dspValue()->parentWidget()->toolTip(),
              "How much of each buffer's time all plug-ins need to compute the sound. At 100% "
              "you will hear clicks – increase the buffer or switch off an instrument.");
    Lang::setPolishForTesting(true);
    // Rebuilt after the switch, so that the new view takes its texts in Polish; the decimal comma
    // in "1,5 GB" below belongs to the language too.
    make();
    EXPECT_EQ(view->dropoutsButton()->accessibleName(), "Przerwy");
    EXPECT_EQ(view->ramValue()->parentWidget()->toolTip(),
              "Ile pamięci zajmuje program razem z wtyczkami.");
    EXPECT_EQ(view->cpuValue()->parentWidget()->toolTip(),
              "Ile mocy procesora całego komputera zużywa program (bez wtyczek działających w "
              "osobnym procesie).");
    monitor.start(48000);
    monitor.ramBytes.set(1572864000);
    EXPECT_EQ(view->ramValue()->text(), "1,5 GB");
}

TEST_F(LoadStrip, withoutCpuAndRamOnlyDspAndDropoutsShow) {
    LoadMeterView narrow(monitor, false);
    EXPECT_NE(narrow.dspValue(), nullptr);
    EXPECT_EQ(narrow.cpuValue(), nullptr);
    EXPECT_EQ(narrow.ramValue(), nullptr);
    EXPECT_NE(narrow.dropoutsValue(), nullptr);
}

TEST_F(LoadStrip, nothingIsRepaintedWhileTheShownFiguresStayTheSame) {
    // Set before the start, so the RAM label already shows a steady figure when counting begins.
    process.resident = 500000000;
    monitor.start(48000);
    settle();
    // Installed after settle(), so the paints caused by starting are not counted.
    PaintCounter dsp(view->dspValue()), ram(view->ramValue()), strip(view.get());
    // Two seconds of ticks over an idle stream, and a DSP move that still reads "0%".
    loop.advance(2.0);
    monitor.dsp.set(0.004);
    settle();
    EXPECT_EQ(dsp.count, 0);
    EXPECT_EQ(ram.count, 0);
    EXPECT_EQ(strip.count, 0);

    // Moves the shown text from "0%" to "60%": the DSP label repaints and its neighbour must not.
    monitor.dsp.set(0.6);
    settle();
    EXPECT_GT(dsp.count, 0);
    EXPECT_EQ(ram.count, 0);
}

// Renders the strip, measuring and stopped, in both languages into <build>/screenshots.
TEST_F(LoadStrip, screenshotsInBothLanguages) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        make();
        process.resident = 734003200;
        process.processors = 8;
        monitor.start(48000);
        monitor.dsp.set(0.93);
        monitor.cpu.set(0.125);
        monitor.dropouts.set(2);
        settle();
        view->adjustSize();
        // Keeps a focus frame out of the picture.
        view->dropoutsButton()->clearFocus(); // as in the window, where the focus is elsewhere
        settle();
        QImage active = view->grab().toImage();
        monitor.stop();
        settle();
        QImage stopped = view->grab().toImage();

        // The measuring strip goes on top and the stopped one below it, with a gap of 6 pixels.
        QImage both(active.width(), active.height() + stopped.height() + 6, QImage::Format_ARGB32);
        both.fill(Theme::bg());
        QPainter p(&both);
        p.drawImage(0, 0, active);
        p.drawImage(0, active.height() + 6, stopped);
        // The painter has to let go of the image before it is scaled and saved.
        p.end();
        QString file = screenshotPath(polish ? "load-strip-pl.png" : "load-strip-en.png");
        EXPECT_TRUE(both.scaled(both.size() * 2).save(file)) << file.toStdString();
    }
}

TEST_F(LoadStripInWindow, theStatusRowCarriesTheStripOnTheHostsMonitor) {
    show();
    auto* strip = view().findChild<LoadMeterView*>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->dspValue()->text(), "–");
    startAndLoadShown();
    EXPECT_EQ(strip->dspValue()->text(), "0%");
    EXPECT_EQ(strip->dropoutsValue()->text(), "0");
    // Stopping the host must also stop its monitor, which brings the dash back.
    h().stop();
    EXPECT_EQ(strip->dspValue()->text(), "–");
}
