/*
 * A form of three menus that edits one slot's external audio input, its channels and its MIDI
 * output. A user's choice is written to the slot; observers on the slot and the host then rebuild
 * the menus from the current values, so the slot stays the source of truth. The channel menu's
 * item data are positions in shownChannels_, so the list and the menu must be refilled together,
 * as showChannels does.
 */
#include "ui/ExtSettingsView.h"

#include "host/TessiroManager.h"
#include "ui/NamedComboBox.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tessiro {

namespace {

QLabel* wrappedLabel(const Text& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

ExtSettingsView::ExtSettingsView(TessiroManager& host, InstrumentSlot& slot, QWidget* parent)
    : QFrame(parent), host_(host), slot_(slot) {
    setFixedWidth(width);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);

    auto* title = new QLabel(qs(extTexts::title), this);
    title->setFont(Theme::monospace(11, QFont::Medium));
    column->addWidget(title);
    column->addWidget(
        wrappedLabel(extTexts::description, Theme::callout(), Theme::secondary(), this));

    auto row = [&](const Text& text) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* label = wrappedLabel(text, Theme::body(), Theme::secondary(), this);
        // The helper turns wrapping on; here each label stays on one line in a fixed width so that
        // the menus line up.
        label->setWordWrap(false);
        label->setFixedWidth(labelWidth);
        line->addWidget(label);
        auto* picker = new NamedComboBox(this);
        picker->setAccessibleName(qs(text));
        // Sizes the menu by the minimum length set next and not by its longest item, so a long
        // device name does not push the fixed-width panel apart.
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(10);
        line->addWidget(picker, 1);
        column->addLayout(line);
        return picker;
    };
    input_ = row(extTexts::audioInput);
    channels_ = row(extTexts::channels);
    output_ = row(extTexts::midiOutput);
    column->addWidget(wrappedLabel(extTexts::note, Theme::caption(), Theme::muted(), this));

    connect(input_, &QComboBox::activated, this, [this](int index) {
        QVariant uid = input_->itemData(index);
        // The system default item holds an invalid QVariant, which becomes an empty optional in
        // the slot.
        slot_.setExtDeviceUID(uid.isValid() ? std::optional(uid.toString().toStdString())
                                            : std::nullopt);
    });
    connect(channels_, &QComboBox::activated, this, [this](int index) {
        // The item data is a position in shownChannels_, checked against the list's present size
        // before use.
        int at = channels_->itemData(index).toInt();
        if (at >= 0 && at < int(shownChannels_.size())) slot_.setExtChannels(shownChannels_[at]);
    });
    connect(output_, &QComboBox::activated, this, [this](int index) {
        QVariant uid = output_->itemData(index);
        slot_.setMidiOutUID(uid.isValid() ? std::optional(std::int32_t(uid.toLongLong()))
                                          : std::nullopt);
    });

    // The channel choices depend on the chosen device and on the device list, so a change to
    // either has to rebuild more than the input menu.
    auto all = [this] {
        showInputs();
        showChannels();
        showOutputs();
    };
    observers_.push_back(slot.extDeviceUID.observe([all](const auto&) { all(); }));
    observers_.push_back(host.inputDevices.observe([all](const auto&) { all(); }));
    observers_.push_back(slot.extChannels.observe([this](const auto&) { showChannels(); }));
    observers_.push_back(slot.midiOutUID.observe([this](const auto&) { showOutputs(); }));
    observers_.push_back(host.midiDestinations.observe([this](const auto&) { showOutputs(); }));
    // Fills the menus for the first time.
    all();
}

// Wrapped labels grow taller as they get narrower, so the height has to be asked for at the
// panel's fixed width; the plain size hint serves only a layout without such a dependence.
void ExtSettingsView::fitHeight() {
    QLayout* column = layout();
    setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(width)
                                               : sizeHint().height());
}

void ExtSettingsView::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onHidden) onHidden();
}

// Uses the slot's device or, when none is chosen, the host's default input. Returns 0 when there
// is no default either or when the device is not in the current list.
int ExtSettingsView::currentDeviceChannels() const {
    auto uid = slot_.extDeviceUID.get() ? slot_.extDeviceUID.get() : host_.defaultInputUID();
    if (!uid) return 0;
    for (const auto& d : host_.inputDevices.get())
        if (d.uid == *uid) return d.channels;
    return 0;
}

void ExtSettingsView::showInputs() {
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from going out as signals.
    QSignalBlocker quiet(input_);
    input_->clear();
    input_->addItem(qs(extTexts::systemDefaultInput), QVariant());
    input_->insertSeparator(1);
    const auto& chosen = slot_.extDeviceUID.get();
    // Row 0 is the default and row 1 the separator, so devices start at row 2 and a 0 left after
    // the loop means that no device matched. With devices A and B and B chosen, the result is 3;
    // with an absent device chosen, its extra item lands on row 4.
    int selected = 0;
    for (const auto& d : host_.inputDevices.get()) {
        input_->addItem(qs(d.name), qs(d.uid));
        if (chosen && d.uid == *chosen) selected = input_->count() - 1;
    }
    if (chosen && selected == 0) {
        // The stored choice stays visible while its device is away.
        input_->addItem(qs(extTexts::disconnectedDevice), qs(*chosen));
        selected = input_->count() - 1;
    }
    input_->setCurrentIndex(selected);
}

void ExtSettingsView::showChannels() {
    int count = currentDeviceChannels();
    // With the channel count unknown, the choices are those for two channels.
    shownChannels_ = ExtChannels::options(count > 0 ? count : 2);
    ExtChannels current = slot_.extChannels.get();
    // The slot's setting may not fit the present device, for instance after a switch to one with
    // fewer channels. It is added to the list so that the menu still shows what is set.
    if (std::find(shownChannels_.begin(), shownChannels_.end(), current) == shownChannels_.end())
        shownChannels_.push_back(current);
    QSignalBlocker quiet(channels_);
    channels_->clear();
    for (std::size_t i = 0; i < shownChannels_.size(); ++i) {
        channels_->addItem(qs(shownChannels_[i].label()), int(i));
        if (shownChannels_[i] == current) channels_->setCurrentIndex(int(i));
    }
}

// Follows the same row scheme as showInputs, with row 0 for no output, row 1 for the separator and
// an extra item at the end for a chosen destination that is absent.
void ExtSettingsView::showOutputs() {
    QSignalBlocker quiet(output_);
    output_->clear();
    output_->addItem(qs(extTexts::noMidiOutput), QVariant());
    output_->insertSeparator(1);
    const auto& chosen = slot_.midiOutUID.get();
    int selected = 0;
    for (const auto& d : host_.midiDestinations.get()) {
        // The id is stored as a 64-bit number, and the menu's handler narrows it to 32 bits when
        // it writes the choice to the slot.
        output_->addItem(qs(d.name), qlonglong(d.id));
        if (chosen && d.id == *chosen) selected = output_->count() - 1;
    }
    if (chosen && selected == 0) {
        output_->addItem(qs(extTexts::disconnectedDevice), qlonglong(*chosen));
        selected = output_->count() - 1;
    }
    output_->setCurrentIndex(selected);
}

} // namespace tessiro
