/*
 * Shows one instrument slot as a row of controls and keeps the two in step. A control hands the
 * user's choice to a setter of the slot, and the slot's signals run the matching show function,
 * which reads the value back; changes made elsewhere therefore appear the same way. The
 * constructor builds all controls, then observes, then fills in the first state, as the show
 * functions need the widgets to exist. The zone editor and the settings popup are created on first
 * use and then kept.
 */
#include "ui/SlotRow.h"

#include "host/TessiroManager.h"
#include "platform/SharedTypes.h"
#include "ui/ActivityDot.h"
#include "ui/ChannelPicker.h"
#include "ui/ControlStyles.h"
#include "ui/ExtSettingsView.h"
#include "ui/Glyphs.h"
#include "ui/KeyZoneEditor.h"
#include "ui/LevelBar.h"
#include "ui/MidiInputPicker.h"
#include "ui/PluginPicker.h"
#include "ui/QtStrings.h"
#include "ui/StatusIcon.h"
#include "ui/Theme.h"
#include "ui/ToggleBinding.h"
#include "ui/UiTexts.h"
#include "util/NoteNames.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace tessiro {

namespace {

// Level slider steps: tenths of a dB.
constexpr int levelScale = 10;
constexpr float minLevel = -40.0f;
constexpr float maxLevel = 12.0f;

// The level value text: a double click returns the level to 0 dB.
class LevelText : public QLabel {
public:
    // The callback must not be empty, since calling an empty std::function throws.
    LevelText(std::function<void()> reset, QWidget* parent)
        : QLabel(parent), reset_(std::move(reset)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { reset_(); }

private:
    std::function<void()> reset_;
};

QPushButton* toggleButton(const QString& text, const QColor& on, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setFont(Theme::caption(QFont::Bold));
    b->setStyleSheet(controlStyles::toggle(on));
    b->setFixedSize(22, 20);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Slot ids count from zero and labels from one, so id 2 ends in 3. The number tells apart the
// equal controls of different rows for a screen reader.
QString numbered(const Text& text, int slotId) {
    return qs(text) + QStringLiteral(" ") + QString::number(slotId + 1);
}

} // namespace

QString SlotRow::levelString(float db) {
    char buf[32];
    // The sign is always printed and the value is rounded to whole dB: 3.4 gives "+3 dB", 0 gives
    // "+0 dB" and -12.6 gives "-13 dB". The slider is finer than this text.
    std::snprintf(buf, sizeof buf, "%+.0f dB", double(db));
    return QString::fromLatin1(buf);
}

SlotRow::SlotRow(TessiroManager& host, InstrumentSlot& slot, std::function<void()> showWindow,
                 QWidget* parent)
    : QWidget(parent), host_(host), slot_(slot), showWindow_(std::move(showWindow)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    addPickers(*row);
    addLevel(*row);
    addControls(*row);
    addMenu();
    observeSlot();

    showPlugin();
    showInput();
    channel_->setChannel(int(slot.channel.get()));
    showLevel();
    ownProcess_->setChecked(slot.ownProcess.get());
    showStatus();
    showSettingsButton();
    showZone();
}

void SlotRow::addPickers(QHBoxLayout& row) {
    auto* number = new QLabel(QString::number(slot_.id + 1), this);
    number->setFixedWidth(numberWidth);
    number->setAlignment(Qt::AlignCenter);
    // Digits of equal width, so the column keeps still.
    number->setFont(Theme::monospace(13));
    QPalette secondary = number->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondary());
    number->setPalette(secondary);
    row.addWidget(number);

    plugin_ = new PluginPicker(this);
    plugin_->setAccessibleName(numbered(uiTexts::plugin, slot_.id));
    plugin_->onChange = [this](const std::string& id) { slot_.setPluginID(id); };
    // The picker is the only item with a stretch; everything beside it has a fixed width. It takes
    // all the spare room, and the columns of rows of equal width line up.
    row.addWidget(plugin_, 1);

    input_ = new MidiInputPicker(this);
    input_->setFixedWidth(inputWidth);
    input_->setAccessibleName(numbered(uiTexts::input, slot_.id));
    input_->onChange = [this](std::optional<std::int32_t> uid) { slot_.setSourceUID(uid); };
    row.addWidget(input_);

    channel_ = new ChannelPicker(true, this);
    channel_->setFixedWidth(channelWidth);
    channel_->setAccessibleName(numbered(uiTexts::channel, slot_.id));
    channel_->onChange = [this](int channel) { slot_.setChannel(channel); };
    row.addWidget(channel_);

    zone_ = new QToolButton(this);
    zone_->setFixedSize(zoneWidth, 22);
    zone_->setFont(Theme::caption());
    zone_->setStyleSheet(controlStyles::bordered());
    zone_->setFocusPolicy(Qt::TabFocus);
    zone_->setToolTip(qs(uiTexts::keyZone));
    zone_->setAccessibleName(numbered(uiTexts::keyZone, slot_.id));
    connect(zone_, &QToolButton::clicked, this, [this] { openZoneEditor(); });
    row.addWidget(zone_);
}

void SlotRow::addLevel(QHBoxLayout& row) {
    auto* levelColumn = new QWidget(this);
    levelColumn->setFixedWidth(levelWidth);
    auto* levelRows = new QVBoxLayout(levelColumn);
    levelRows->setContentsMargins(0, 0, 0, 0);
    levelRows->setSpacing(3);
    auto* levelLine = new QHBoxLayout;
    levelLine->setSpacing(6);
    level_ = new QSlider(Qt::Horizontal, levelColumn);
    // Slider positions are whole numbers in tenths of a dB: -40 to 12 dB becomes -400 to 120. A
    // single step of 10 is 1 dB and a page step of 60 is 6 dB.
    level_->setRange(int(minLevel) * levelScale, int(maxLevel) * levelScale);
    level_->setSingleStep(levelScale);
    level_->setPageStep(6 * levelScale);
    level_->setAccessibleName(numbered(uiTexts::level, slot_.id));
    connect(level_, &QSlider::valueChanged, this, [this](int value) {
        // Only moves by the user reach the slot; showLevel() sets the flag while it places the
        // slider.
        if (!syncingLevel_) slot_.setGainDb(float(value) / levelScale);
    });
    levelLine->addWidget(level_, 1);
    // The reset goes to the slot and not to the slider; the gainDb observer then brings slider and
    // text along.
    levelText_ = new LevelText([this] { slot_.setGainDb(0); }, levelColumn);
    levelText_->setFixedWidth(44);
    levelText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    levelText_->setFont(Theme::monospace(11));
    levelText_->setToolTip(qs(uiTexts::doubleClickZero));
    levelLine->addWidget(levelText_);
    levelRows->addLayout(levelLine);
    levelBar_ = new LevelBar(slot_.meter, levelColumn);
    levelBar_->setAccessibleName(numbered(uiTexts::levelMeter, slot_.id));
    levelRows->addWidget(levelBar_);
    row.addWidget(levelColumn);
}

void SlotRow::addControls(QHBoxLayout& row) {
    auto* trailing = new QWidget(this);
    trailing->setFixedWidth(trailingWidth);
    auto* controls = new QHBoxLayout(trailing);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(spacing);
    row.addWidget(trailing);

    mute_ = toggleButton(QStringLiteral("M"), Theme::orange(), this);
    mute_->setToolTip(qs(uiTexts::mute));
    mute_->setAccessibleName(numbered(uiTexts::mute, slot_.id));
    // This binding serves both directions, from the button to the slot and back. It is kept with
    // the other observers, so the row holds all its connections in one place.
    observers_.push_back(bindToggle(*mute_, slot_.muted, [this](bool on) { slot_.setMuted(on); }));
    controls->addWidget(mute_);

    hold_ = toggleButton(QStringLiteral("H"), Theme::accent(), this);
    hold_->setToolTip(qs(uiTexts::holdHelp));
    hold_->setAccessibleName(numbered(uiTexts::hold, slot_.id));
    observers_.push_back(bindToggle(*hold_, slot_.hold, [this](bool on) { slot_.setHold(on); }));
    controls->addWidget(hold_);

    dot_ = new ActivityDot(slot_.meter, 8, this);
    dot_->setToolTip(qs(uiTexts::midiActivity));
    dot_->setAccessibleName(numbered(uiTexts::midiActivity, slot_.id));
    controls->addWidget(dot_);

    statusIcon_ = new StatusIcon(slot_.status, this);
    statusIcon_->setAccessibleName(numbered(uiTexts::status, slot_.id));
    controls->addWidget(statusIcon_);

    window_ = new QToolButton(this);
    window_->setIcon(glyphIcon(Glyph::sliders, Theme::text2()));
    window_->setIconSize(QSize(14, 14));
    window_->setFixedSize(22, 22);
    window_->setStyleSheet(controlStyles::bordered());
    window_->setFocusPolicy(Qt::TabFocus);
    connect(window_, &QToolButton::clicked, this, [this] {
        // The plugin is looked up at the click, so this one button follows a change of plugin: the
        // external input has settings inside the row's own popup, anything else uses the window
        // callback. Without a callback the click does nothing.
        if (slot_.pluginID.get() == extInPluginID) {
            slot_.setShowExtSettings(true);
        } else if (showWindow_) {
            showWindow_();
        }
    });
    controls->addWidget(window_);

    clear_ = new QToolButton(this);
    clear_->setIcon(glyphIcon(Glyph::xmark, Theme::text2(), Theme::withAlpha(Theme::faint(), 0.4)));
    clear_->setIconSize(QSize(10, 10));
    clear_->setFixedSize(18, 18);
    clear_->setStyleSheet(controlStyles::borderless());
    clear_->setToolTip(qs(uiTexts::clearSlot));
    clear_->setAccessibleName(numbered(uiTexts::clearSlot, slot_.id));
    clear_->setFocusPolicy(Qt::TabFocus);
    // An empty plugin ID stands for an empty slot; showPlugin() disables this button for the same
    // value.
    connect(clear_, &QToolButton::clicked, this, [this] { slot_.setPluginID(""); });
    controls->addWidget(clear_);
}

void SlotRow::addMenu() {
    ownProcess_ = new QAction(qs(uiTexts::runInOwnProcess), this);
    ownProcess_->setCheckable(true);
    addAction(ownProcess_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The triggered signal comes from a user's choice and not from setChecked(), so the observer
    // that updates the check mark does not write to the slot again.
    connect(ownProcess_, &QAction::triggered, this, [this](bool on) { slot_.setOwnProcess(on); });
}

void SlotRow::observeSlot() {
    observers_.push_back(slot_.pluginID.observe([this](const std::string&) {
        showPlugin();
        // The tooltip, name and enabled state of the settings button depend on the plugin as well
        // as on the status, so both observers update it.
        showSettingsButton();
    }));
    // A new plugin list leaves the slot's ID as it is, but the picker has to show that ID against
    // the new list. The MIDI sources below are handled alike.
    observers_.push_back(host_.plugins.observe([this](const auto&) { showPlugin(); }));
    observers_.push_back(slot_.sourceUID.observe([this](const auto&) { showInput(); }));
    observers_.push_back(host_.midiSources.observe([this](const auto&) { showInput(); }));
    observers_.push_back(
        slot_.channel.observe([this](std::int64_t c) { channel_->setChannel(int(c)); }));
    observers_.push_back(slot_.gainDb.observe([this](float) { showLevel(); }));
    observers_.push_back(
        slot_.ownProcess.observe([this](bool on) { ownProcess_->setChecked(on); }));
    observers_.push_back(slot_.status.observe([this](const SlotStatus&) { showStatus(); }));
    observers_.push_back(slot_.zone.observe([this](const KeyZone&) { showZone(); }));
    observers_.push_back(
        slot_.showExtSettings.observe([this](bool open) { showExtSettings(open); }));
}

void SlotRow::showZone() {
    const std::string text = keyZoneText(slot_.zone.get());
    zone_->setText(text.empty() ? qs(uiTexts::allKeys) : QString::fromStdString(text));
}

void SlotRow::openZoneEditor() {
    // Made at the first opening and reused afterwards; the row is its parent and deletes it.
    if (!zoneEditor_) zoneEditor_ = new KeyZoneEditor(slot_, host_.keyZoneLearning(), this);
    zoneEditor_->show();
    zoneEditor_->raise();
    zoneEditor_->activateWindow();
}

void SlotRow::showExtSettings(bool open) {
    if (!open) {
        if (extSettings_) extSettings_->hide();
        return;
    }
    if (!extSettings_) {
        extSettings_ = new ExtSettingsView(host_, slot_, this);
        // The popup flag makes the view a window of its own while the row remains its parent.
        // Changing window flags also hides a widget, so this comes before show().
        extSettings_->setWindowFlags(Qt::Popup);
        // A popup closes by itself on a click outside it. This callback carries that back to the
        // slot, whose flag would otherwise still say open.
        extSettings_->onHidden = [this] { slot_.setShowExtSettings(false); };
    }
    extSettings_->fitHeight();
    // A top-level window is placed in screen coordinates, so the lower left corner of the button
    // is converted. The position is worked out at each opening, as the row may have moved.
    extSettings_->move(window_->mapToGlobal(QPoint(0, window_->height())));
    extSettings_->show();
}

void SlotRow::showPlugin() {
    plugin_->show(slot_.pluginID.get(), host_.plugins.get());
    clear_->setEnabled(!slot_.pluginID.get().empty());
}

void SlotRow::showInput() {
    input_->show(slot_.sourceUID.get(), host_.midiSources.get());
}

void SlotRow::showLevel() {
    float db = slot_.gainDb.get();
    syncingLevel_ = true;
    // Without the flag, rounding would change the slot: a gain of -6.25 dB gives -62.5, which
    // rounds to position -63, and the slider's signal would write -6.3 back. A gain outside the
    // slider's range leaves the handle at the end, while the text still shows the real value.
    level_->setValue(int(std::lround(db * levelScale)));
    syncingLevel_ = false;
    levelText_->setText(levelString(db));
    levelText_->setAccessibleName(levelText_->text());
}

void SlotRow::showStatus() {
    bool running = slot_.status.get().kind == SlotStatus::Kind::running;
    // Hold can be switched only while the instrument runs; mute stays available in every state.
    hold_->setEnabled(running);
    showSettingsButton();
}

void SlotRow::showSettingsButton() {
    bool ext = slot_.pluginID.get() == extInPluginID;
    const Text& tip = ext ? uiTexts::extInSettings : uiTexts::pluginWindow;
    window_->setToolTip(qs(tip));
    window_->setAccessibleName(numbered(tip, slot_.id));
    // The settings of the external input open in any state, but a plugin window needs a running
    // instrument.
    window_->setEnabled(ext || slot_.status.get().kind == SlotStatus::Kind::running);
}

} // namespace tessiro
