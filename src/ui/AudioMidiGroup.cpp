/*
 * Builds three rows of controls and keeps them in step with the host in both directions. User
 * actions call setters or refresh methods on the host; observers on the host's and keyboard's
 * values write the current state back into the widgets. The constructor creates the widgets first,
 * then registers most observers, then fills in the initial state. Where writing a widget could
 * look like user input, signals are blocked or the echo is filtered out.
 */
#include "ui/AudioMidiGroup.h"

#include "host/TessiroManager.h"
#include "midi/ComputerKeyboard.h"
#include "platform/SharedTypes.h"
#include "ui/ChannelPicker.h"
#include "ui/ControlStyles.h"
#include "ui/Glyphs.h"
#include "ui/NamedComboBox.h"
#include "ui/QtStrings.h"
#include "ui/SegmentedPicker.h"
#include "ui/Theme.h"
#include "ui/ToggleBinding.h"
#include "ui/UiTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace tessiro {

namespace {

// One fixed width for the row titles, so that the controls of all rows start at the same place.
constexpr int labelWidth = 70;
// QSlider works in whole numbers, so a volume from 0 to 1 is shown in thousandths: 0.25 is
// position 250.
constexpr int volumeSteps = 1000;

// Adds a titled line to the column and returns it for the caller to fill from left to right.
QHBoxLayout* row(QVBoxLayout* column, const QString& title, QWidget* parent) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* label = new QLabel(title, parent);
    label->setFixedWidth(labelWidth);
    line->addWidget(label);
    column->addLayout(line);
    return line;
}

QLabel* caption(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(Theme::caption());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    l->setPalette(p);
    return l;
}

QToolButton* refreshButton(const Text& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(glyphIcon(Glyph::refresh, Theme::text2()));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(26, 22);
    b->setStyleSheet(controlStyles::bordered());
    b->setToolTip(qs(tip));
    // The button shows only an icon, so its tip also serves as the name for screen readers.
    b->setAccessibleName(qs(tip));
    return b;
}

} // namespace

AudioMidiGroup::AudioMidiGroup(TessiroManager& host, QWidget* parent)
    : ThemedGroupBox(qs(uiTexts::audioAndMidi), parent), host_(host) {
    ComputerKeyboard& keyboard = host.keyboard();
    QVBoxLayout* column = content();

    // Output.
    QHBoxLayout* outputRow = row(column, qs(uiTexts::output), this);
    output_ = new NamedComboBox(this);
    output_->setAccessibleName(qs(uiTexts::output));
    // Sized by a minimum of 16 characters rather than by the longest entry, so a long device name
    // does not widen the window.
    output_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    output_->setMinimumContentsLength(16);
    output_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated comes only from the user's choice, not from setCurrentIndex, so refilling the list
    // never selects a device on the host.
    connect(output_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) host_.setSelectedOutputID(output_->itemData(index).toUInt());
    });
    outputRow->addWidget(output_, 1);
    auto* refreshOutputs = refreshButton(uiTexts::refreshDeviceList, this);
    // This only asks the host; the list itself is refilled by the observer on outputDevices.
    connect(refreshOutputs, &QToolButton::clicked, this, [this] { host_.refreshOutputDevices(); });
    outputRow->addWidget(refreshOutputs);
    auto* speaker = new QLabel(this);
    speaker->setPixmap(glyphIcon(Glyph::speaker, Theme::secondary()).pixmap(QSize(16, 16)));
    speaker->setAccessibleName(qs(uiTexts::masterVolume));
    outputRow->addWidget(speaker);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, volumeSteps);
    volume_->setFixedWidth(160);
    volume_->setToolTip(qs(uiTexts::masterVolume));
    volume_->setAccessibleName(qs(uiTexts::masterVolume));
    connect(volume_, &QSlider::valueChanged, this, [this](int v) {
        // Steps back to a fraction: 250 becomes 0.25.
        float volume = float(v) / volumeSteps;
        // The slider's own echo of the stored value is not a new assignment.
        if (std::lround(host_.masterVolume.get() * volumeSteps) != v) host_.setMasterVolume(volume);
    });
    outputRow->addWidget(volume_);

    // Buffer.
    QHBoxLayout* bufferRow = row(column, qs(uiTexts::buffer), this);
    buffer_ =
        new SegmentedPicker(std::vector<int>(bufferSizes.begin(), bufferSizes.end()), 380, this);
    buffer_->setAccessibleName(qs(uiTexts::buffer));
    buffer_->onChange = [this](int frames) { host_.setBufferSize(frames); };
    bufferRow->addWidget(buffer_);
    latency_ = caption(this);
    bufferRow->addWidget(latency_);
    bufferRow->addStretch(1);

    // MIDI.
    QHBoxLayout* midiRow = row(column, qs(uiTexts::midi), this);
    sources_ = caption(this);
    midiRow->addWidget(sources_);
    auto* refreshSources = refreshButton(uiTexts::refreshMidiSources, this);
    connect(refreshSources, &QToolButton::clicked, this, [this] { host_.refreshMIDISources(); });
    midiRow->addWidget(refreshSources);
    midiRow->addStretch(1);
    keyboardSwitch_ = new QCheckBox(qs(uiTexts::computerKeyboard), this);
    keyboardSwitch_->setIcon(glyphIcon(Glyph::keyboard, Theme::text2()));
    keyboardSwitch_->setToolTip(qs(uiTexts::keyboardHelp));
    keyboardSwitch_->setAccessibleName(qs(uiTexts::computerKeyboard));
    // The switch is bound in both directions here; showKeyboard handles the controls beside it and
    // leaves the switch itself alone.
    observers_.push_back(bindToggle(*keyboardSwitch_, keyboard.keyboardEnabled,
                                    [this](bool on) { host_.setKeyboardEnabled(on); }));
    midiRow->addWidget(keyboardSwitch_);
    keyboardChannel_ = new ChannelPicker(false, this);
    keyboardChannel_->setFixedWidth(100);
    keyboardChannel_->setAccessibleName(qs(uiTexts::keyboardChannel));
    keyboardChannel_->onChange = [this](int channel) { host_.setKeyboardChannel(channel); };
    midiRow->addWidget(keyboardChannel_);
    keyboardInfo_ = caption(this);
    keyboardInfo_->setFixedWidth(150);
    midiRow->addWidget(keyboardInfo_);

    // Observers that touch several widgets are registered only now, when every widget pointer has
    // been set. showOutputs, for one, also writes the latency label of the next row.
    observers_.push_back(host.outputDevices.observe([this](const auto&) { showOutputs(); }));
    observers_.push_back(host.selectedOutputID.observe([this](std::uint32_t) { showOutputs(); }));
    observers_.push_back(host.masterVolume.observe([this](float v) {
        // Keeps a volume set elsewhere from coming back through valueChanged.
        QSignalBlocker quiet(volume_);
        volume_->setValue(int(std::lround(v * volumeSteps)));
    }));
    observers_.push_back(host.bufferSize.observe([this](int frames) {
        buffer_->setValue(frames);
        latency_->setText(qs(host_.latencyText()));
    }));
    // Latency can depend on more than the buffer size, so the general change signal refreshes it
    // too.
    observers_.push_back(
        host.changed.connect([this] { latency_->setText(qs(host_.latencyText())); }));
    observers_.push_back(host.midiSources.observe([this](const auto&) { showSources(); }));
    observers_.push_back(keyboard.keyboardEnabled.observe([this](bool) { showKeyboard(); }));
    observers_.push_back(keyboard.keyboardChannel.observe([this](int) { showKeyboard(); }));
    observers_.push_back(keyboard.keyboardOctave.observe([this](int) { showKeyboard(); }));
    observers_.push_back(keyboard.keyboardVelocity.observe([this](int) { showKeyboard(); }));

    // The initial state is written explicitly, whether or not anything changes after the observers
    // are in place.
    showOutputs();
    // Signals are not blocked here, but the comparison in the valueChanged handler drops this
    // echo.
    volume_->setValue(int(std::lround(host.masterVolume.get() * volumeSteps)));
    buffer_->setValue(host.bufferSize.get());
    latency_->setText(qs(host.latencyText()));
    showSources();
    showKeyboard();
}

void AudioMidiGroup::showOutputs() {
    // Clearing and refilling move the current index several times; listeners should not see those
    // intermediate states.
    QSignalBlocker quiet(output_);
    output_->clear();
    for (const auto& d : host_.outputDevices.get())
        output_->addItem(qs(d.name), uint(d.id));
    // IDs are stored and searched as uint, so the types match. If the selected device is not
    // listed, findData returns -1 and the box shows no selection.
    output_->setCurrentIndex(output_->findData(uint(host_.selectedOutputID.get())));
    // A new device can change the rate, and so the latency.
    latency_->setText(qs(host_.latencyText()));
}

void AudioMidiGroup::showSources() {
    const auto& list = host_.midiSources.get();
    if (list.empty()) {
        sources_->setText(qs(uiTexts::noMidiDevices));
        // Otherwise the names of devices that have gone would remain in the tip.
        sources_->setToolTip(QString());
        return;
    }
    sources_->setText(qs(uiTexts::devicesPrefix) + QString::number(list.size()) +
                      qs(uiTexts::devicesSuffix));
    QStringList names;
    // The label gives only the count; the tip lists the names, one per line.
    for (const auto& s : list)
        names << qs(s.name);
    sources_->setToolTip(names.join('\n'));
}

// Runs for a change of switch, channel, octave or velocity, and simply rewrites everything. The
// channel stays visible while the keyboard is off but cannot be changed.
void AudioMidiGroup::showKeyboard() {
    const ComputerKeyboard& keyboard = host_.keyboard();
    bool on = keyboard.keyboardEnabled.get();
    keyboardChannel_->setChannel(keyboard.keyboardChannel.get());
    keyboardChannel_->setEnabled(on);
    keyboardInfo_->setText(qs(host_.keyboardInfo()));
}

} // namespace tessiro
