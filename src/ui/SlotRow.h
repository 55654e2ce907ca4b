#pragma once

#include "util/Signal.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace tessiro {

class ActivityDot;
class ChannelPicker;
class ExtSettingsView;
class InstrumentSlot;
class KeyZoneEditor;
class LevelBar;
class MidiInputPicker;
class PluginPicker;
class StatusIcon;
class TessiroManager;

// One line of the "Instruments" group: shows and edits one slot. Every control writes straight
// into the slot; the row keeps no state of its own.
class SlotRow : public QWidget {
public:
    // Column widths, shared with the group's header row.
    static constexpr int numberWidth = 18;
    static constexpr int inputWidth = 170;
    static constexpr int channelWidth = 105;
    static constexpr int zoneWidth = 84;
    static constexpr int levelWidth = 215;
    static constexpr int spacing = 10;
    // M, H, activity dot, status icon, window and clear buttons together.
    static constexpr int trailingWidth = 158;

    SlotRow(TessiroManager& host, InstrumentSlot& slot, std::function<void()> showWindow,
            QWidget* parent = nullptr);

    // For tests and the accessibility tree.
    PluginPicker* pluginPicker() const { return plugin_; }
    MidiInputPicker* inputPicker() const { return input_; }
    ChannelPicker* channelPicker() const { return channel_; }
    QToolButton* zoneButton() const { return zone_; }
    // The key range editor once it was opened.
    KeyZoneEditor* zoneEditor() const { return zoneEditor_; }
    QSlider* levelSlider() const { return level_; }
    QLabel* levelText() const { return levelText_; }
    LevelBar* levelBar() const { return levelBar_; }
    ActivityDot* activityDot() const { return dot_; }
    QPushButton* muteSwitch() const { return mute_; }
    QPushButton* holdSwitch() const { return hold_; }
    StatusIcon* statusIcon() const { return statusIcon_; }
    QToolButton* windowButton() const { return window_; }
    QToolButton* clearButton() const { return clear_; }
    ExtSettingsView* extSettings() const { return extSettings_; } // null until first opened
    // The row's menu (right click): "Run in its own process".
    QAction* ownProcessAction() const { return ownProcess_; }

    // "+0 dB", "-6 dB", "+12 dB".
    static QString levelString(float db);

private:
    // Number, plug-in, input and channel; the level slider, value and meter; the switches
    // and buttons at the end; the row's menu.
    void addPickers(QHBoxLayout& row);
    void addLevel(QHBoxLayout& row);
    void addControls(QHBoxLayout& row);
    void addMenu();
    // The slot's and the host's observables the row shows.
    void observeSlot();
    void showPlugin();
    void showInput();
    void showLevel();
    void showStatus();
    void showSettingsButton();
    void showZone();
    void openZoneEditor();
    void showExtSettings(bool open);

    TessiroManager& host_;
    InstrumentSlot& slot_;
    std::function<void()> showWindow_;

    PluginPicker* plugin_;
    MidiInputPicker* input_;
    ChannelPicker* channel_;
    QToolButton* zone_;
    KeyZoneEditor* zoneEditor_ = nullptr;
    QSlider* level_;
    QLabel* levelText_;
    LevelBar* levelBar_;
    QPushButton* mute_;
    QPushButton* hold_;
    ActivityDot* dot_;
    StatusIcon* statusIcon_;
    QToolButton* window_;
    QToolButton* clear_;
    ExtSettingsView* extSettings_ = nullptr;
    QAction* ownProcess_;
    bool syncingLevel_ = false;
    std::vector<Connection> observers_;
};

} // namespace tessiro
