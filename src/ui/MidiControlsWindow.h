#pragma once

#include "midi/ControlMappings.h"
#include "util/Signal.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QVBoxLayout;

namespace tessiro {

class TessiroManager;

// "MIDI controls": every mapping with its source, a menu of the input it takes the control from
// (the one it was learned from, another, or any input) and a button that removes it.
class MidiControlsWindow : public QDialog {
public:
    explicit MidiControlsWindow(TessiroManager& host, QWidget* parent = nullptr);

private:
    void rebuild();
    QComboBox* inputMenu(const ControlMapping& mapping);

    TessiroManager& host_;
    QWidget* list_ = nullptr;
    QVBoxLayout* column_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
