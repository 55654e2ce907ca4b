#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

namespace tessiro {

class ContentView;
class FocusRing;
class KeyboardInput;
class MidiControlsWindow;
class TessiroManager;

// The main window. It creates the one host object when it is first shown and keeps it; its
// content is built on that host.
class MainWindow : public QMainWindow {
public:
    using HostFactory = std::function<std::unique_ptr<TessiroManager>()>;

    explicit MainWindow(HostFactory makeHost, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Null until the window was first shown.
    TessiroManager* host() const { return host_.get(); }
    ContentView* content() const { return content_; }

    // Saves everything and ends the process (through the host); without a host it does nothing.
    void quit();
    // Silences stuck notes (the menu command and the header button).
    void panic();
    // The "MIDI controls" window (from the menu).
    void showMidiControls();
    MidiControlsWindow* midiControls() const { return midiControls_; }
    // Runs when the user asks for the user guide (menu or help button).
    std::function<void()> onHelp;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();

    HostFactory makeHost_;
    std::unique_ptr<TessiroManager> host_;
    ContentView* content_ = nullptr;
    std::unique_ptr<KeyboardInput> keys_;
    FocusRing* focusRing_ = nullptr;
    MidiControlsWindow* midiControls_ = nullptr;
};

} // namespace tessiro
