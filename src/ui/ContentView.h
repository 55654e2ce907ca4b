#pragma once

#include "util/Signal.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tessiro {

class AppHeader;
class AudioMidiGroup;
class CreditsFooter;
class ElidedLabel;
class InstrumentSlot;
class InstrumentsGroup;
class SetupsGroup;
class StatusRow;
class TessiroManager;

// The main window's one fixed-width column: header, status row, transport bar, the groups, the
// status line and the credits, over the hero background.
class ContentView : public QWidget {
public:
    static constexpr int fixedWidth = 1110;

    explicit ContentView(TessiroManager& host, QWidget* parent = nullptr);

    AppHeader* header() const { return header_; }
    StatusRow* statusRow() const { return statusRow_; }
    QVBoxLayout* transportPlace() const { return transportPlace_; }
    AudioMidiGroup* audioMidi() const { return audioMidi_; }
    SetupsGroup* setups() const { return setups_; }
    InstrumentsGroup* instruments() const { return instruments_; }
    ElidedLabel* statusLine() const { return statusLine_; }
    CreditsFooter* footer() const { return footer_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showStatusMessage();

    TessiroManager& host_;
    AppHeader* header_;
    StatusRow* statusRow_;
    QVBoxLayout* transportPlace_;
    AudioMidiGroup* audioMidi_;
    SetupsGroup* setups_;
    InstrumentsGroup* instruments_;
    ElidedLabel* statusLine_;
    CreditsFooter* footer_;
    // The hero drawn once per size: the figures and buttons over it repaint several times a
    // second, and scaling the picture for each was the dearest part of their repaints.
    QPixmap hero_;
    Connection statusObserver_;
};

} // namespace tessiro
