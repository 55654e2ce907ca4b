/*
 * Tests the window that shows a plug-in's editor, either the automatic one built from its
 * parameters or the plug-in's own, embedded through X11. Most tests create an LV2 instance, open a
 * PluginWindow on its editor, act on a control, preset or file field, and then check the
 * instance's port values or the pitch of the sound it renders. File loading is answered only while
 * audio is rendered, so those tests render until the plug-in sounds before they look at the
 * window. Tests that need X11 or a plug-in that is not installed skip themselves.
 */
#include "Screenshots.h"

#include "backends/lv2/Lv2World.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "support/SineSoundFont.h"
#include "support/TempFolder.h"
#include "ui/AutomaticEditor.h"
#include "ui/FileParameterField.h"
#include "ui/PluginWindow.h"
#include "ui/UiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Returns the first slider with this accessible name, or null, which callers check before use.
QSlider* slider(QWidget& window, const QString& name) {
    for (QSlider* s : window.findChildren<QSlider*>()) {
        if (s->accessibleName() == name) return s;
    }
    return nullptr;
}

void saveShot(const QImage& shot, const char* name) {
    EXPECT_TRUE(shot.save(screenshotPath(QString::fromLatin1(name))));
}

// Plays the same note at the same strength for each instance, so that two recordings differ only
// by the instances' settings.
std::vector<float> playedNote(PluginInstance& instance) {
    noteOn(instance, 60, 110);
    return renderSeconds(instance, 0.3);
}

// The callback keeps a reference to the counter, so the counter must be declared before the window
// that holds the callbacks.
EditorCallbacks counting(int& edits) {
    EditorCallbacks callbacks;
    callbacks.edited = [&edits] { ++edits; };
    return callbacks;
}

// A suite name of its own, because googletest does not allow TEST and TEST_F under one name and
// PluginWindow is used with TEST.
class PluginWindowUi : public UiFixture {};

// Builds one pointer event for an X11 window. Press, release and motion events share one layout in
// xcb, so a single struct serves all three, told apart by response_type.
void sendMouse(xcb_connection_t* x, xcb_window_t window, std::uint8_t type, int px, int py,
               std::uint16_t state) {
    xcb_button_press_event_t event{};
    event.response_type = type;
    // For a press or release this is the button, here the left one; for motion it is the hint
    // flag, where 0 is an ordinary move.
    event.detail = type == XCB_MOTION_NOTIFY ? 0 : 1;
    event.event = window;
    event.root = window;
    event.same_screen = 1;
    event.event_x = std::int16_t(px);
    event.event_y = std::int16_t(py);
    // X11 reports the buttons held just before the event: none for the press, button 1 for the
    // moves and the release.
    event.state = state;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected. xcb reads 32 bytes from the pointer, the size of this struct.
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

// Press at (px, py) in the X11 window, move up by `distance` in steps, release.
void dragUpwards(std::uintptr_t window, int px, int py, int distance) {
    // Null on any platform but xcb. The ASSERT leaves only this helper, not the test that called
    // it.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* x = x11->connection();
    const auto target = xcb_window_t(window);
    sendMouse(x, target, XCB_BUTTON_PRESS, px, py, 0);
    // Y grows downwards, so moving up subtracts. From y = 67 with a distance of 60 the moves land
    // on 57, 47, 37, 27, 17 and 7, and the release comes at 7 as well. Events are processed
    // between the steps so that an editor living on this event loop sees a drag and not one jump.
    for (int step = 1; step <= 6; ++step) {
        sendMouse(x, target, XCB_MOTION_NOTIFY, px, py - distance * step / 6, XCB_BUTTON_MASK_1);
        xcb_flush(x);
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    }
    sendMouse(x, target, XCB_BUTTON_RELEASE, px, py - distance, XCB_BUTTON_MASK_1);
    xcb_flush(x);
}

} // namespace

// Follows a change from the slider to the port and on to the sound.
TEST(PluginWindow, ePianoGetsTheAutomaticEditorAndItsOverdriveSliderReachesThePlugin) {
    auto instance = createInstance(ePianoUri);
    ASSERT_TRUE(instance);
    int edits = 0;
    PluginWindow window("1: MDA ePiano", instance->editor(), counting(edits));
    ASSERT_NE(window.automaticEditor(), nullptr);
    QSlider* overdrive = slider(window, "Overdrive");
    ASSERT_NE(overdrive, nullptr);
    EXPECT_EQ(instance->editor()->parameters().size(), 12u);
    // Toggles are counted as buttons and lists of choices as combo boxes, so the sum holds
    // whichever control a port gets.
    EXPECT_EQ(window.findChildren<QSlider*>().size() +
                  window.findChildren<QAbstractButton*>().size() +
                  window.findChildren<QComboBox*>().size(),
              12u + 1u)
        << "one control per input control port, and the presets button";

    // The slider signals its change within setValue, so the edit is already counted on the next
    // line.
    overdrive->setValue(overdrive->maximum());
    EXPECT_EQ(edits, 1);
    EXPECT_FLOAT_EQ(*instance->controlValue("overdrive"), 1.0f);

    // A second instance with default values gives the recording to compare with.
    auto untouched = createInstance(ePianoUri);
    const std::vector<float> clean = playedNote(*untouched);
    const std::vector<float> driven = playedNote(*instance);
    double difference = 0;
    // The mean absolute difference per sample. Both recordings last 0.3 s, so clean's length
    // serves for both.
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
    PluginWindow window("1: MDA ePiano", instance->editor(), counting(edits));
    QMenu* menu = window.presetsButton()->menu();
    // The menu is filled when it is about to open. Emitting the signal fills it without showing a
    // popup, which would wait for input.
    Q_EMIT menu->aboutToShow();
    // Two presets at least, then the separator and the save entry.
    ASSERT_GE(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions().last()->text(), "Save preset…");
    EXPECT_TRUE(menu->actions()[menu->actions().size() - 2]->isSeparator());
    // Leaves out the last two entries, the separator and "Save preset…", so triggering the rest
    // cannot start a save.
    const QList<QAction*> actions = menu->actions().mid(0, menu->actions().size() - 2);

    const std::vector<PresetInfo> presets = instance->editor()->presets();
    ASSERT_EQ(presets.size(), std::size_t(actions.size()));
    // Choose the preset that moves the sound the most away from the defaults.
    const float before = *instance->controlValue("treble_boost");
    QAction* chosen = nullptr;
    // Presets that leave the treble boost alone prove nothing, so they are tried in turn until one
    // moves it. The loop stops there, so that preset's values are the ones in force below.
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
    // The slider must stand where the port's new value belongs. The parameter is taken by
    // position, 3 being the treble boost.
    EXPECT_EQ(treble->value(),
              AutomaticEditor::sliderPosition(instance->editor()->parameters()[3],
                                              *instance->controlValue("treble_boost")));
}

// Checks the conversions both ways without a window. Zero lies halfway in -10 to 10, hence
// position 500. On the logarithmic scale halfway is the geometric mean, the root of 20 × 20000 =
// 632.5. An integer parameter uses its own values as positions, so 3.4 rounds to 3 and -7 stays
// -7.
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
    EXPECT_EQ(AutomaticEditor::valueText(linear, -2.5f), "-2.50");
    // Polish writes a decimal comma. The setting is static, so it is put back at the end for the
    // tests that follow.
    Lang::setPolishForTesting(true);
    EXPECT_EQ(AutomaticEditor::valueText(log, 440), "440,0 Hz");
    EXPECT_EQ(AutomaticEditor::valueText(linear, -2.5f), "-2,50");
    Lang::setPolishForTesting(false);
}

// A null editor is a valid argument: the window still opens with an automatic editor, but there
// are no presets to offer and the button is disabled.
TEST(PluginWindow, anInstanceWithoutAnEditorShowsAnEmptyAutomaticEditor) {
    PluginWindow window("2: Acme: Piano", nullptr, {});
    ASSERT_NE(window.automaticEditor(), nullptr);
    EXPECT_FALSE(window.presetsButton()->isEnabled());
    EXPECT_GE(window.preferredSize().width, 50);
}

// Slots count from zero in the host and from one in the title, so slot 0 opens as "1:".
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
    EditorCallbacks callbacks = counting(edits);
    // Set on the copy of the callbacks before the window is built from it.
    callbacks.resized = [&](ViewSize size) { resizes.push_back(size); };
    PluginWindow window("1: DISTRHO: Nekobi", instance.editor(), callbacks);
    ASSERT_EQ(window.automaticEditor(), nullptr) << "the plug-in's own editor is embedded";
    // The size the plug-in's editor asks for. The drag below aims at a knob by its coordinates at
    // this size, so it must come before the window is resized.
    const ViewSize own = window.preferredSize();
    EXPECT_GE(own.width, 50);
    EXPECT_GE(own.height, 50);
    window.place(own, 0);
    window.show();
    EXPECT_EQ(window.contentSize(), own);

    // The embedded editor needs the event loop to appear and draw, and nothing here tells when it
    // is done, so the loop is run for a fixed time.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    // Drag the cutoff knob upwards, as a hand on the mouse would.
    const float cutoff = *instance.controlValue("cutoff");
    // The coordinates are those of the cutoff knob inside the native view, not in the whole
    // window.
    dragUpwards(window.nativeView(), 208, 67, 60);
    QElapsedTimer dragged;
    dragged.start();
    // Ends at the first edit reported, or after a second if none comes.
    while (dragged.elapsed() < 1000 && edits == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_GT(edits, 0);
    EXPECT_GT(*instance.controlValue("cutoff"), cutoff)
        << "the editor's change reached the plug-in";

    // Growing and shrinking back must leave the window's corner where it was.
    const QPoint topLeft = window.pos();
    window.resizeKeepingTopLeft({own.width + 100, own.height + 50});
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), topLeft);
    window.resizeKeepingTopLeft(own);
    QApplication::processEvents();

    // Taken from the screen, because QWidget::grab() paints only Qt's own widgets and would miss
    // what the plug-in drew in its X11 window.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    saveShot(shot, "plugin-window-x11.png");
    // An embedded editor that drew nothing would leave one flat colour.
    const QRgb corner = shot.pixel(shot.width() / 2, shot.height() / 2 + 20);
    bool varied = false;
    // Starts 40 pixels down and looks at every seventh pixel each way. One pixel that differs from
    // the reference is enough and ends both loops.
    for (int y = 40; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7)
            varied = shot.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
}

// A chosen file takes two steps: the edit and the folder are reported at once, but the name in the
// field changes only when the plug-in answers.
TEST(PluginWindow, aSamplersFileIsChosenInTheAutomaticEditorAndItsAnswerShown) {
    TempFolder folder;
    const std::string sample = (folder / "Grand C4.wav").string();
    writeSineWav(sample, 261.63, 0.5);
    auto instance = createInstance(samplerUri);
    ASSERT_TRUE(instance);
    int edits = 0;
    std::string chosenFolder;
    EditorCallbacks callbacks;
    callbacks.edited = [&] { ++edits; };
    // Together these two act as the remembered folder: what folderChosen stores, lastFolder gives
    // back.
    callbacks.lastFolder = [&] { return chosenFolder; };
    callbacks.folderChosen = [&](const std::string& f) { chosenFolder = f; };
    PluginWindow window("1: Tessiro: Test Sampler", instance->editor(), callbacks);
    ASSERT_NE(window.automaticEditor(), nullptr) << "the sampler has no editor of its own";
    ASSERT_EQ(window.automaticEditor()->fileFields().size(), 1u);
    FileParameterField& field = *window.automaticEditor()->fileFields()[0];
    EXPECT_EQ(field.shownFile(), "No file");
    EXPECT_EQ(field.button()->accessibleName(), "Choose… Sample");
    // The first filter lists the endings in lower and upper case, so files are found where names
    // are matched by case.
    const QStringList filters = FileParameterField::nameFilters(field.parameter());
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("Sample (*.wav *.WAV *.flac")) << filters[0].toStdString();
    EXPECT_EQ(filters[1], "All files (*)");

    openEditor(*instance);
    // Hands over the path as if it had been picked, without opening a file dialog.
    field.choose(QString::fromStdString(sample));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(chosenFolder, folder.path().string());
    // The plug-in reads the file in its worker and answers; the window's timer shows it.
    ASSERT_TRUE(renderUntil(*instance, [&] { return soundsMiddleC(*instance); }));
    window.place(window.preferredSize(), 0);
    window.show();
    // The wait runs the event loop, and with it the window's timer that fetches the answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.shownFile() == "Grand C4.wav"; }, 5000))
        << field.shownFile().toStdString();

    saveShot(window.grab().toImage(), "plugin-window-file.png");
}

// The plug-in links Qt 6 and shares the application of the test program. Its file loads in
// work() kept apart from run(): beside run(), about one load in three left it silent for good.
TEST(PluginWindow, samplv1GivenAWavThroughTheFileChooserPlaysAtPitchAndKeepsItsFile) {
    const char* samplv1 = "http://samplv1.sourceforge.net/lv2";
    auto created = instantiate(sharedHost(), samplv1);
    if (!created.instance) GTEST_SKIP() << "samplv1 (samplv1-lv2) is not installed";
    auto& sampler = dynamic_cast<Lv2Instance&>(*created.instance);
    TempFolder folder;
    const std::string sample = (folder / "a440.wav").string();
    writeSineWav(sample, 440, 1.0);
    PluginWindow window("1: rncbc aka. Rui Nuno Capela: samplv1", sampler.editor(), {});
    ASSERT_NE(window.automaticEditor(), nullptr);
    FileParameterField* field = nullptr;
    // The plug-in has more than one file parameter, so the field is found by its label rather than
    // by position.
    for (FileParameterField* f : window.automaticEditor()->fileFields()) {
        if (f->parameter().label == "P101 Sample File") field = f;
    }
    ASSERT_NE(field, nullptr);
    openEditor(sampler);
    field->choose(QString::fromStdString(sample));
    ASSERT_TRUE(renderUntil(sampler, [&] { return soundsMiddleC(sampler); }));
    // The sample is played at its own pitch on key 60, so a 440 Hz recording sounds at 440 there
    // and at 880 an octave higher, on key 72.
    EXPECT_NEAR(pitchOf(sampler, 60), 440, 4);
    renderSeconds(sampler, 3.0); // samplv1's release is long
    EXPECT_NEAR(pitchOf(sampler, 72), 880, 8);
    window.place(window.preferredSize(), 0);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->shownFile() == "a440.wav"; }, 5000))
        << field->shownFile().toStdString();
    saveShot(window.grab().toImage(), "plugin-window-samplv1-automatic.png");

    // The state is taken after the file has loaded, so that it names the file; a fresh instance
    // must then load it from the state alone.
    auto state = sampler.fullState();
    ASSERT_TRUE(state);
    auto again = instantiate(sharedHost(), samplv1);
    auto& relaunched = dynamic_cast<Lv2Instance&>(*again.instance);
    PluginEditor* editor = relaunched.editor();
    relaunched.setFullState(*state);
    EXPECT_TRUE(renderUntil(relaunched, [&] {
        // Compares the full path the plug-in reports, where the field in the window shows just the
        // file name.
        return editor->fileParameterValue(field->parameter().uri) == sample;
    })) << "the restored file is shown";
    EXPECT_TRUE(renderUntil(relaunched, [&] { return soundsMiddleC(relaunched); }));
}

// ACE Fluid Synth reads its sound font in its worker, beside run().
TEST(PluginWindow, aSoundFontPlayerGivenAnSf2ThroughTheFileChooserPlaysAtPitchAndKeepsItsFile) {
    const char* fluidSynth = "urn:ardour:a-fluidsynth";
    auto created = instantiate(sharedHost(), fluidSynth);
    if (!created.instance) GTEST_SKIP() << "ACE Fluid Synth (ardour-lv2-plugins) is not installed";
    auto& player = dynamic_cast<Lv2Instance&>(*created.instance);
    TempFolder folder;
    const std::string high = (folder / "Sine A440.sf2").string();
    const std::string low = (folder / "Sine A220.sf2").string();
    // The second argument is the pitch in hundredths of a hertz: 44000 sounds as 440 Hz on key 69,
    // 22000 as 220. Two fonts an octave apart let the pitch tell which one is loaded.
    writeSineSoundFont(high, 44000);
    writeSineSoundFont(low, 22000);
    PluginWindow window("1: Ardour Community: ACE Fluid Synth", player.editor(), {});
    ASSERT_NE(window.automaticEditor(), nullptr);
    ASSERT_EQ(window.automaticEditor()->fileFields().size(), 1u);
    FileParameterField& field = *window.automaticEditor()->fileFields()[0];
    EXPECT_EQ(field.parameter().label, "SF2 File");
    const std::string uri = field.parameter().uri;
    openEditor(player);
    field.choose(QString::fromStdString(high));
    ASSERT_TRUE(renderUntil(player, [&] { return soundsMiddleC(player); }));
    // A sound font plays at standard tuning, so key 69 gives 440 Hz, unlike the bare sample in the
    // test above, which gives it on key 60.
    EXPECT_NEAR(pitchOf(player, 69), 440, 4);
    EXPECT_NEAR(pitchOf(player, 81), 880, 8);
    window.place(window.preferredSize(), 0);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.shownFile() == "Sine A440.sf2"; }, 5000))
        << field.shownFile().toStdString();
    saveShot(window.grab().toImage(), "plugin-window-sound-font.png");
    auto state = player.fullState();
    ASSERT_TRUE(state);

    // Relaunched: a new instance given the sound kept for the slot.
    auto again = instantiate(sharedHost(), fluidSynth);
    ASSERT_TRUE(again.instance);
    auto& relaunched = dynamic_cast<Lv2Instance&>(*again.instance);
    PluginEditor* editor = relaunched.editor();
    relaunched.setFullState(*state);
    EXPECT_TRUE(renderUntil(relaunched, [&] { return editor->fileParameterValue(uri) == high; }))
        << "the restored file is shown";
    ASSERT_TRUE(renderUntil(relaunched, [&] { return soundsMiddleC(relaunched); }));
    EXPECT_NEAR(pitchOf(relaunched, 69), 440, 4);

    // Recalled: the playing instance, given another font meanwhile, takes the setup's sound.
    field.choose(QString::fromStdString(low));
    // Sound alone would not do, as the earlier font goes on sounding until the new one has loaded.
    // The reported path must have changed as well.
    ASSERT_TRUE(renderUntil(player, [&] {
        return player.editor()->fileParameterValue(uri) == low && soundsMiddleC(player);
    }));
    EXPECT_NEAR(pitchOf(player, 69), 220, 2);
    // Preparing the state and applying it are two steps: the first call returns a function, which
    // is run here at once.
    player.prepareFullState (*state)();
    ASSERT_TRUE(renderUntil(player, [&] {
        return player.editor()->fileParameterValue(uri) == high && soundsMiddleC(player);
    }));
    EXPECT_NEAR(pitchOf(player, 69), 440, 4);
}

// Saves a preset, then recalls it from the same menu, in a temporary folder so that the user's own
// presets are not touched.
TEST(PluginWindow, savePresetWritesABundleThatThePresetsMenuListsAtOnce) {
    TempFolder folder;
    auto instance = createInstance(testSynthUri);
    ASSERT_TRUE(instance);
    Lv2World& world = *instance->world();
    // The preset folder belongs to the world and not to the instance, so the old one is kept and
    // put back as soon as the preset is saved.
    const std::filesystem::path before = world.presetFolder();
    world.setPresetFolder(folder / "lv2");
    PluginWindow window("1: Tessiro: Test Synth", instance->editor(), {});
    QMenu* menu = window.presetsButton()->menu();
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3) << "no presets, a separator, Save preset…";
    EXPECT_EQ(menu->actions().last()->text(), "Save preset…");

    instance->setControlValue("tuning", 25.0f);
    // An empty result means the preset was saved. The slash and spaces cannot stay in file names,
    // so the bundle and its file use "Stage_lead", while the menu shows the name as typed.
    EXPECT_EQ(window.savePreset("Stage / lead"), std::nullopt);
    world.setPresetFolder(before);
    EXPECT_TRUE(
        std::filesystem::exists(folder / "lv2" / "Test_Synth_Stage_lead.lv2" / "Stage_lead.ttl"));
    Q_EMIT menu->aboutToShow();
    // The count is still 3 because the saved preset takes the place of the single entry that stood
    // above the separator.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().first()->text(), "Stage / lead");

    // Moves the value away from the saved 25, so that only the preset can bring it back.
    instance->setControlValue("tuning", 0.0f);
    menu->actions().first()->trigger();
    EXPECT_FLOAT_EQ(*instance->controlValue("tuning"), 25.0f);
}

// With the plug-in's own editor in the window there is no automatic editor to hold the file
// fields, so they sit in the toolbar and are reached through toolbarFiles().
TEST(PluginWindowX11, aSamplersOwnEditorHasTheFileChoosersBesideThePresetsMenu) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    auto created = instantiate(sharedHost(), "http://samplv1.sourceforge.net/lv2");
    if (!created.instance) GTEST_SKIP() << "samplv1 (samplv1-lv2) is not installed";
    auto& sampler = dynamic_cast<Lv2Instance&>(*created.instance);
    PluginWindow window("1: rncbc aka. Rui Nuno Capela: samplv1", sampler.editor(), {});
    ASSERT_EQ(window.automaticEditor(), nullptr) << "samplv1's own editor is embedded";
    ASSERT_EQ(window.toolbarFiles().size(), 3u);
    EXPECT_EQ(window.toolbarFiles()[0]->parameter().label, "P101 Sample File");

    TempFolder folder;
    const std::string sample = (folder / "a440.wav").string();
    writeSineWav(sample, 440, 1.0);
    window.place(window.preferredSize(), 0);
    window.show();
    openEditor(sampler);
    window.toolbarFiles()[0]->choose(QString::fromStdString(sample));
    // samplv1's editor runs on the application's event loop meanwhile.
    ASSERT_TRUE(renderUntil(sampler, [&] {
        // Rendering alone would leave the event loop standing, so each check gives it up to 5 ms
        // before listening for the note.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        return soundsMiddleC(sampler);
    }));
    // Gives the window's timer time to show the file name and the editor time to draw before the
    // screen is grabbed.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_EQ(window.toolbarFiles()[0]->shownFile(), "a440.wav");
    saveShot(window.screen()->grabWindow(window.winId()).toImage(), "plugin-window-x11-files.png");
}
