#pragma once

#include "ext/ExtChannels.h"
#include "util/Signal.h"

#include <QFrame>

#include <functional>
#include <vector>

namespace tessiro {

class InstrumentSlot;
class NamedComboBox;
class TessiroManager;

// The settings of an EXT IN slot: its audio input device, input channels and MIDI output.
// Every choice goes straight into the slot; the pickers are rebuilt from the slot and the
// device and destination lists whenever one of them changes.
class ExtSettingsView : public QFrame {
    Q_OBJECT

public:
    static constexpr int width = 400;
    static constexpr int padding = 16;
    static constexpr int labelWidth = 110;

    ExtSettingsView(TessiroManager& host, InstrumentSlot& slot, QWidget* parent = nullptr);

    // Takes the height its wrapped texts need at its width.
    void fitHeight();
    // Called when the view is hidden (a popup closes when the user clicks elsewhere).
    std::function<void()> onHidden;

    // For tests.
    NamedComboBox* inputPicker() const { return input_; }
    NamedComboBox* channelPicker() const { return channels_; }
    NamedComboBox* outputPicker() const { return output_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showInputs();
    void showChannels();
    void showOutputs();
    int currentDeviceChannels() const;

    TessiroManager& host_;
    InstrumentSlot& slot_;
    NamedComboBox* input_;
    NamedComboBox* channels_;
    NamedComboBox* output_;
    std::vector<ExtChannels> shownChannels_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
