#pragma once

#include "util/Signal.h"

#include <QDialog>

#include <vector>

class QVBoxLayout;

namespace tessiro {

class TessiroManager;

// "MIDI controls": every mapping with its source and a button that removes it.
class MidiControlsWindow : public QDialog {
public:
    explicit MidiControlsWindow(TessiroManager& host, QWidget* parent = nullptr);

private:
    void rebuild();

    TessiroManager& host_;
    QWidget* list_ = nullptr;
    QVBoxLayout* column_;
    std::vector<Connection> observers_;
};

} // namespace tessiro
