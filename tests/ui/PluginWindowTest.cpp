#include "ui/PluginWindow.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "ui/AutomaticEditor.h"
#include "ui/UiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

QSlider* slider(QWidget& window, const QString& name) {
    for (QSlider* s : window.findChildren<QSlider*>()) {
        if (s->accessibleName() == name) return s;
    }
    return nullptr;
}

void saveShot(const QImage& shot, const char* name) {
    QDir dir(QCoreApplication::applicationDirPath() + "/../screenshots");
    ASSERT_TRUE(dir.mkpath("."));
    EXPECT_TRUE(shot.save(dir.filePath(QString::fromLatin1(name))));
}

std::vector<float> playedNote(PluginInstance& instance) {
    noteOn(instance, 60, 110);
    return renderSeconds(instance, 0.3);
}

class PluginWindowUi : public UiFixture {};

void sendMouse(xcb_connection_t* x, xcb_window_t window, std::uint8_t type, int px, int py,
               std::uint16_t state) {
    xcb_button_press_event_t event{};
    event.response_type = type;
    event.detail = type == XCB_MOTION_NOTIFY ? 0 : 1;
    event.event = window;
    event.root = window;
    event.same_screen = 1;
    event.event_x = std::int16_t(px);
    event.event_y = std::int16_t(py);
    event.state = state;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

// Press at (px, py) in the X11 window, move up by `distance` in steps, release.
void dragUpwards(std::uintptr_t window, int px, int py, int distance) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* x = x11->connection();
    const auto target = xcb_window_t(window);
    sendMouse(x, target, XCB_BUTTON_PRESS, px, py, 0);
    for (int step = 1; step <= 6; ++step) {
        sendMouse(x, target, XCB_MOTION_NOTIFY, px, py - distance * step / 6, XCB_BUTTON_MASK_1);
        xcb_flush(x);
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    }
    sendMouse(x, target, XCB_BUTTON_RELEASE, px, py - distance, XCB_BUTTON_MASK_1);
    xcb_flush(x);
}

} // namespace

TEST(PluginWindow, ePianoGetsTheAutomaticEditorAndItsOverdriveSliderReachesThePlugin) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    int edits = 0;
    PluginWindow window("1: MDA ePiano", instance->editor(), {{}, [&] { ++edits; }});
    ASSERT_NE(window.automaticEditor(), nullptr);
    QSlider* overdrive = slider(window, "Overdrive");
    ASSERT_NE(overdrive, nullptr);
    EXPECT_EQ(instance->editor()->parameters().size(), 12u);
    EXPECT_EQ(window.findChildren<QSlider*>().size() +
                  window.findChildren<QAbstractButton*>().size() +
                  window.findChildren<QComboBox*>().size(),
              12u + 1u)
        << "one control per input control port, and the presets button";

    overdrive->setValue(overdrive->maximum());
    EXPECT_EQ(edits, 1);
    EXPECT_FLOAT_EQ(*instance->controlValue("overdrive"), 1.0f);

    auto untouched = createInstance(ePianoUri);
    const std::vector<float> clean = playedNote(*untouched);
    const std::vector<float> driven = playedNote(*instance);
    double difference = 0;
    for (std::size_t i = 0; i < clean.size(); ++i)
        difference += std::fabs(driven[i] - clean[i]);
    EXPECT_GT(difference / double(clean.size()), 1e-3) << "the change reaches the plug-in's port";

    window.place(window.preferredSize(), 0);
    window.show();
    QApplication::processEvents();
    saveShot(window.grab().toImage(), "plugin-window-automatic.png");
}

TEST(PluginWindow, thePresetsMenuListsThePluginsPresetsAndChoosingOneSetsItsValues) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    int edits = 0;
    PluginWindow window("1: MDA ePiano", instance->editor(), {{}, [&] { ++edits; }});
    QMenu* menu = window.presetsButton()->menu();
    Q_EMIT menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);

    const std::vector<PresetInfo> presets = instance->editor()->presets();
    ASSERT_EQ(presets.size(), std::size_t(actions.size()));
    // Choose the preset that moves the sound the most away from the defaults.
    const float before = *instance->controlValue("treble_boost");
    QAction* chosen = nullptr;
    for (QAction* action : actions) {
        action->trigger();
        if (*instance->controlValue("treble_boost") != before) {
            chosen = action;
            break;
        }
    }
    ASSERT_NE(chosen, nullptr) << "some preset changes the treble boost";
    EXPECT_GE(edits, 1);
    QSlider* treble = slider(window, "Treble Boost");
    ASSERT_NE(treble, nullptr);
    EXPECT_EQ(treble->value(),
              AutomaticEditor::sliderPosition(instance->editor()->parameters()[3],
                                              *instance->controlValue("treble_boost")));
}

TEST(PluginWindow, slidersMapTheRangeLinearlyLogarithmicallyOrInIntegerSteps) {
    ParameterInfo linear;
    linear.minimum = -10;
    linear.maximum = 10;
    ParameterInfo log = linear;
    log.minimum = 20;
    log.maximum = 20000;
    log.logarithmic = true;
    log.unit = "Hz";
    ParameterInfo steps = linear;
    steps.integer = true;
    EXPECT_EQ(AutomaticEditor::sliderPosition(linear, 0), 500);
    EXPECT_NEAR(AutomaticEditor::sliderValue(log, 500), 632.5, 0.5);
    EXPECT_EQ(AutomaticEditor::sliderPosition(log, 632.5f), 500);
    EXPECT_EQ(AutomaticEditor::sliderPosition(steps, 3.4f), 3);
    EXPECT_EQ(AutomaticEditor::sliderValue(steps, -7), -7.0f);
    EXPECT_EQ(AutomaticEditor::valueText(log, 440), "440.0 Hz");
}

TEST(PluginWindow, anInstanceWithoutAnEditorShowsAnEmptyAutomaticEditor) {
    PluginWindow window("2: Acme: Piano", nullptr, {});
    ASSERT_NE(window.automaticEditor(), nullptr);
    EXPECT_FALSE(window.presetsButton()->isEnabled());
    EXPECT_GE(window.preferredSize().width, 50);
}

TEST_F(PluginWindowUi, theSlotRowsWindowButtonOpensTheSlotsWindow) {
    show();
    h().slot(0).setPluginID(idOf(piano));
    startAndLoadShown();
    ASSERT_TRUE(row(0).windowButton()->isEnabled());
    row(0).windowButton()->click();
    ASSERT_EQ(windows.records.size(), 1u);
    EXPECT_EQ(windows.records[0]->title, "1: Acme: Piano");
    EXPECT_TRUE(windows.records[0]->visible);
}

// Run under Xvfb with the xcb platform (see tests/CMakeLists.txt); skipped elsewhere.
TEST(PluginWindowX11, aDpfInstrumentsOwnEditorOpensEmbeddedAtItsOwnSize) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    const char* nekobi = "http://distrho.sf.net/plugins/Nekobi";
    auto created = instantiate(sharedHost(), nekobi);
    if (!created.instance) GTEST_SKIP() << "Nekobi (dpf-plugins-lv2) is not installed";
    auto& instance = dynamic_cast<Lv2Instance&>(*created.instance);
    std::vector<ViewSize> resizes;
    int edits = 0;
    PluginWindow window("1: DISTRHO: Nekobi", instance.editor(),
                        {[&](ViewSize size) { resizes.push_back(size); }, [&] { ++edits; }});
    ASSERT_EQ(window.automaticEditor(), nullptr) << "the plug-in's own editor is embedded";
    const ViewSize own = window.preferredSize();
    EXPECT_GE(own.width, 50);
    EXPECT_GE(own.height, 50);
    window.place(own, 0);
    window.show();
    EXPECT_EQ(window.contentSize(), own);

    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    // Drag the cutoff knob upwards, as a hand on the mouse would.
    const float cutoff = *instance.controlValue("cutoff");
    dragUpwards(window.nativeView(), 208, 67, 60);
    QElapsedTimer dragged;
    dragged.start();
    while (dragged.elapsed() < 1000 && edits == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_GT(edits, 0);
    EXPECT_GT(*instance.controlValue("cutoff"), cutoff)
        << "the editor's change reached the plug-in";

    const QPoint topLeft = window.pos();
    window.resizeKeepingTopLeft({own.width + 100, own.height + 50});
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), topLeft);
    window.resizeKeepingTopLeft(own);
    QApplication::processEvents();

    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    saveShot(shot, "plugin-window-x11.png");
    // An embedded editor that drew nothing would leave one flat colour.
    const QRgb corner = shot.pixel(shot.width() / 2, shot.height() / 2 + 20);
    bool varied = false;
    for (int y = 40; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7)
            varied = shot.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
}
