// The EXT IN settings popover: opened from the slot row, its pickers write into the slot.
#include "Screenshots.h"
#include "UiFixture.h"

#include "ui/ExtSettingsView.h"
#include "ui/NamedComboBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QToolButton>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The constructor adds a four-channel input and two MIDI destinations before a test shows the
// window, so the pickers have something to offer besides the default input.
class ExtSettings : public UiFixture {
protected:
    ExtSettings() {
        SimAudioDevice iface;
        iface.description = {9, "iface", "Studio Interface", 0, 4};
        audio.addDevice(iface);
        audio.setDefaultInputDevice(7);
        midi.scriptedDestinations = {{{21, "Synth"}}, {{22, "iPad"}}};
    }
    // The language switch is global and outlives the window, so it goes back to English even when
    // a test stops early on a failed assertion.
    void TearDown() override { Lang::setPolishForTesting(false); }

    // Slot 1 as EXT IN, its settings opened from its row.
    ExtSettingsView& open() {
        show();
        h().slot(0).setPluginID(std::string(extInPluginID));
        startAndLoadShown();
        row(0).windowButton()->click();
        settle();
        EXPECT_TRUE(h().slot(0).showExtSettings.get());
        return *row(0).extSettings();
    }
    // An entry without text, such as a combo box separator, still counts and comes out as an empty
    // string; that is the "" in the expected lists.
    static QStringList entries(QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. A missing text ends this helper alone; the calling test goes on.
    static void choose(QComboBox* box, const QString& text) {
        int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
};

} // namespace

TEST_F(ExtSettings, listsDevicesChannelsAndDestinationsAndWritesTheChoicesIntoTheSlot) {
    auto& view = open();
    auto& s = h().slot(0);
    EXPECT_EQ(entries(view.inputPicker()),
              (QStringList{"System default input", "", "Studio", "Studio Interface"}));
    EXPECT_EQ(view.inputPicker()->currentText(), "System default input");
    EXPECT_EQ(entries(view.channelPicker()), (QStringList{"Stereo 1–2", "Mono 1", "Mono 2"}));
    EXPECT_EQ(entries(view.outputPicker()),
              (QStringList{"— none (audio only) —", "", "Synth", "iPad"}));

    // Counted just before the choice, so the opens made while the slot was first loading stay out
    // of the comparison.
    int opened = audio.openInputCalls;
    choose(view.inputPicker(), "Studio Interface");
    EXPECT_EQ(s.extDeviceUID.get(), "iface");
    EXPECT_EQ(audio.openInputCalls, opened + 1); // reloaded at once
    EXPECT_EQ(entries(view.channelPicker()),
              (QStringList{"Stereo 1–2", "Stereo 3–4", "Mono 1", "Mono 2", "Mono 3", "Mono 4"}));
    choose(view.channelPicker(), "Mono 3");
    // The slot stores the first channel counted from zero plus a stereo flag, so "Mono 3" becomes
    // 2 and false.
    EXPECT_EQ(s.extChannels.get(), (ExtChannels{2, false}));
    EXPECT_EQ(s.loadedName.get(), "EXT IN · Studio Interface · Mono 3");

    opened = audio.openInputCalls;
    choose(view.outputPicker(), "iPad");
    EXPECT_EQ(s.midiOutUID.get(), 22);
    choose(view.outputPicker(), "— none (audio only) —");
    EXPECT_EQ(s.midiOutUID.get(), std::nullopt);
    EXPECT_EQ(audio.openInputCalls, opened); // the sound goes on

    choose(view.inputPicker(), "System default input");
    EXPECT_EQ(s.extDeviceUID.get(), std::nullopt);
}

TEST_F(ExtSettings, anAbsentDeviceOrDestinationShowsAsDisconnectedAndItsChoicesStay) {
    auto& view = open();
    auto& s = h().slot(0);
    s.setExtDeviceUID("unplugged");
    s.setMidiOutUID(99);
    EXPECT_EQ(view.inputPicker()->currentText(), "Disconnected device");
    EXPECT_EQ(view.outputPicker()->currentText(), "Disconnected device");
    // No current device: the choices of two channels.
    EXPECT_EQ(entries(view.channelPicker()), (QStringList{"Stereo 1–2", "Mono 1", "Mono 2"}));
    // Meanwhile the slot plays from the default input.
    EXPECT_EQ(s.loadedName.get(), "EXT IN · Studio · Stereo 1–2");

    // Closing the popover has to write back to the slot; otherwise the flag would still say open.
    view.hide();
    EXPECT_FALSE(s.showExtSettings.get());
}

TEST_F(ExtSettings, rendersInBothLanguages) {
    for (bool polish : {false, true}) {
        Lang::setPolishForTesting(polish);
        auto& view = open();
        QImage shot = view.grab().toImage();
        EXPECT_EQ(shot.width(), ExtSettingsView::width);
        QString file = screenshotPath(polish ? "ext-settings-pl.png" : "ext-settings-en.png");
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
        // Without this the next pass would go on with the window built in the previous language.
        // `view` must not be used after it.
        window_.reset();
    }
}
