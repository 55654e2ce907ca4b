/*
 * Edits two settings of the host in one line: which input and channel Program Change is followed
 * on, and the tail limit in seconds. The controls write straight to the host, and showListen()
 * reads the listen setting back into the two pickers. It runs once at the end of construction,
 * after a channel choice and whenever the list of MIDI sources changes.
 */
#include "ui/SetupSwitchRow.h"

#include "host/TessiroManager.h"
#include "ui/ChannelPicker.h"
#include "ui/MidiInputPicker.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>

namespace tessiro {

namespace {

// A palette is a copy, so the changed one has to be set on the label again.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::caption());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    label->setPalette(p);
    return label;
}

} // namespace

SetupSwitchRow::SetupSwitchRow(TessiroManager& host, QWidget* parent)
    : QWidget(parent), host_(host) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);

    QLabel* follow = caption(qs(uiTexts::setupsFollowProgramChange), this);
    line->addWidget(follow);
    input_ = new MidiInputPicker(this);
    input_->setFont(Theme::caption());
    input_->setAccessibleName(qs(uiTexts::setupsFollowProgramChange));
    follow->setBuddy(input_);
    input_->onChange = [this](std::optional<std::int32_t> source) {
        // Input and channel are stored as one value. Reading it first and changing a single field
        // keeps the channel when only the input is chosen, and the other way round below.
        auto listen = host_.programChangeSetups().listen();
        listen.sourceUID = source;
        host_.programChangeSetups().setListen(listen);
    };
    line->addWidget(input_);
    channel_ = new ChannelPicker(true, this);
    channel_->setFont(Theme::caption());
    channel_->setItemText(0, qs(uiTexts::programChannelOff)); // channel 0 switches it off
    channel_->setAccessibleName(qs(uiTexts::programChannel));
    channel_->onChange = [this](int channel) {
        auto listen = host_.programChangeSetups().listen();
        listen.channel = channel;
        host_.programChangeSetups().setListen(listen);
        // The input picker depends on the channel: choosing 0 has to disable it and choosing
        // another has to enable it again. No observer here watches the listen setting, so this is
        // done by hand.
        showListen();
    };
    line->addWidget(channel_);
    line->addStretch(1);

    QLabel* rings = caption(qs(uiTexts::tailLimit), this);
    line->addWidget(rings);
    limit_ = new QDoubleSpinBox(this);
    limit_->setFont(Theme::caption());
    limit_->setLocale(numberLocale());
    limit_->setDecimals(1);
    limit_->setSingleStep(0.5);
    limit_->setRange(SlotTails::shortestLimit, SlotTails::longestLimit);
    limit_->setSuffix(qs(uiTexts::secondsSuffix));
    // Set after the range and decimals, because the spin box clamps and rounds what it is given,
    // and before the connection below, so that showing the stored limit does not write it back.
    limit_->setValue(host_.loading().tails().limitSeconds());
    limit_->setAccessibleName(qs(uiTexts::tailLimit));
    limit_->setToolTip(qs(uiTexts::tailLimitTip));
    rings->setBuddy(limit_);
    connect(limit_, &QDoubleSpinBox::valueChanged, this,
            [this](double seconds) { host_.loading().tails().setLimitSeconds(seconds); });
    line->addWidget(limit_);

    observers_.push_back(host.midiSources.observe([this](const auto&) { showListen(); }));
    showListen();
}

void SetupSwitchRow::showListen() {
    const ProgramChangeListen listen = host_.programChangeSetups().listen();
    // The sources are passed along with the chosen one, so a changed device list is shown without
    // altering the stored choice.
    input_->show(listen.sourceUID, host_.midiSources.get());
    input_->setEnabled(listen.channel != 0);
    channel_->setChannel(listen.channel);
}

} // namespace tessiro
