// The main window read and driven over the AT-SPI accessibility bus, as a screen reader does it,
// on a real X server (Xvfb) and a private session bus (tests/atspi/run-atspi.sh).
#include "ui/UiFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The first slot gets an instrument that plays and the second one that fails, so a single window
// shows both conditions.
class OverAtspi : public UiFixture {
protected:
    void SetUp() override {
        // Registered again with the failing behaviour before a slot picks it, so that loading it
        // gives the error text the status test looks for.
        plugins.removeInstrument(organ);
        plugins.addInstrument(organ, SimPluginBehaviour::failingEverywhere("Instrument crashed"));
        show();
        h().slot(0).setPluginID(idOf(piano));
        h().slot(1).setPluginID(idOf(organ));
        startAndLoadShown();
    }

    // Runs the probe while this process keeps answering the bus.
    QJsonDocument probe(const QStringList& arguments) {
        QProcess probeRun;
        // The application name goes in after the command: {"do", "Mute 1", "Toggle"} runs as do
        // tessiro "Mute 1" Toggle.
        probeRun.start(QString::fromLocal8Bit(qgetenv("TESSIRO_ATSPI_PROBE")),
                       QStringList{arguments.front(), "tessiro"} + arguments.mid(1));
        QElapsedTimer waited;
        waited.start();
        // The probe's questions are answered by this process's event loop, so one long blocking
        // wait would leave each side waiting for the other. Short turns of both go on for at most
        // 120 seconds.
        while (probeRun.state() != QProcess::NotRunning && waited.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            probeRun.waitForFinished(5);
        }
        EXPECT_EQ(probeRun.exitCode(), 0) << probeRun.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(probeRun.readAllStandardOutput());
    }

    QJsonObject find(const QJsonArray& tree, const QString& name) {
        for (const auto& e : tree) {
            if (e.toObject()["name"].toString() == name) return e.toObject();
        }
        // An empty object stands for "not found"; fields read from it are empty too, so a
        // comparison with real text fails.
        return {};
    }

    // The loudest sample slot 1 plays for a held note over a few cycles.
    float peakOfANote() {
        float peak = 0;
        // The cycle that starts the note is not measured; the peak comes from the eight after it,
        // 2048 frames in all.
        audio.runCycle(256, {{0, 0, 0x90, 60, 100}});
        for (int i = 0; i < 8; ++i) {
            audio.runCycle(256);
            for (float s : audio.outputLeft())
                peak = std::max(peak, std::fabs(s));
        }
        audio.runCycle(256, {{0, 0, 0x80, 60, 0}});
        return peak;
    }
};

} // namespace

TEST_F(OverAtspi, everyControlIsNamedAndMetersAndStatusesSayWhatTheyShow) {
    h().slot(0).meter.level.set(0.5f);
    QJsonArray tree = probe({"tree"}).array();
    ASSERT_FALSE(tree.isEmpty());
    QStringList unnamed;
    for (const auto& e : tree) {
        QJsonObject o = e.toObject();
        QString role = o["role"].toString();
        bool control = role.contains("button") || role == "combo box" || role == "slider" ||
                       role == "check box" || role == "progress bar";
        if (control && o["name"].toString().isEmpty()) unnamed << role;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    QJsonObject meter = find(tree, "Level meter 1");
    ASSERT_FALSE(meter.isEmpty());
    // A level of 0.5 must be read out as -30, so the accessible value is on the meter's scale and
    // not the raw number.
    EXPECT_DOUBLE_EQ(meter["value"].toDouble(), -30.0);
    EXPECT_EQ(find(tree, "Status 2")["description"].toString(), QString("Instrument crashed"));
}

TEST_F(OverAtspi, theToggleActionOfMuteSilencesTheSlotAndUnmutingBringsItBack) {
    float loud = peakOfANote();
    // The later checks are ratios of this peak, so they mean something only if the note is clearly
    // audible first.
    ASSERT_GT(loud, 0.01f);

    probe({"do", "Mute 1", "Toggle"});
    EXPECT_TRUE(h().slot(0).muted.get());
    EXPECT_LT(peakOfANote(), loud / 100);

    probe({"do", "Mute 1", "Toggle"});
    EXPECT_FALSE(h().slot(0).muted.get());
    EXPECT_GT(peakOfANote(), loud / 2);
}
