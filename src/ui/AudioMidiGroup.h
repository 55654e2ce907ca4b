/*
 * Declares a group box that is both view and controller for part of the host's state. Its widgets
 * are created and connected in the constructor, the accessors hand them out without giving up
 * ownership, and the private show methods copy host state into them.
 */
#pragma once

#include "ui/ThemedGroupBox.h"
#include "util/Signal.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace tessiro {

class ChannelPicker;
class SegmentedPicker;
class TessiroManager;

// "Audio & MIDI": output device and master volume, buffer size and latency, MIDI sources and
// the computer keyboard.
class AudioMidiGroup : public ThemedGroupBox {
public:
    explicit AudioMidiGroup(TessiroManager& host, QWidget* parent = nullptr);

    QComboBox* outputPicker() const { return output_; }
    QSlider* masterVolume() const { return volume_; }
    SegmentedPicker* bufferPicker() const { return buffer_; }
    QLabel* latency() const { return latency_; }
    QLabel* sourcesSummary() const { return sources_; }
    QCheckBox* keyboardSwitch() const { return keyboardSwitch_; }
    ChannelPicker* keyboardChannel() const { return keyboardChannel_; }
    QLabel* keyboardInfo() const { return keyboardInfo_; }

private:
    void showOutputs();
    void showSources();
    void showKeyboard();

    // Held by reference and used by the callbacks, so the host must outlive this group.
    TessiroManager& host_;
    // These pointers have no initial value; the constructor sets each before anything reads it.
    QComboBox* output_;
    QSlider* volume_;
    SegmentedPicker* buffer_;
    QLabel* latency_;
    QLabel* sources_;
    QCheckBox* keyboardSwitch_;
    ChannelPicker* keyboardChannel_;
    QLabel* keyboardInfo_;
    // Kept as a member so that the connections last as long as the group.
    std::vector<Connection> observers_;
};

} // namespace tessiro
