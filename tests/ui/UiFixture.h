/*
 * Puts a real main window on top of the simulated platform, so that widget tests drive the
 * interface and the host together. show() builds the window, and the factory given to the window
 * builds the host from the base fixture's simulated parts. The accessors dereference what show()
 * left behind, so a test calls show() first, then startAndLoadShown() when it needs loaded
 * instruments.
 */
#pragma once

#include "app/WindowVisibility.h"
#include "ui/ContentView.h"
#include "ui/InstrumentsGroup.h"
#include "ui/MainWindow.h"
#include "ui/SlotRow.h"
#include "unit/support/HostFixture.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace tessiro::test {

// The main window on the simulated platform. The window creates its host when shown.
class UiFixture : public HostFixture {
protected:
    // Destroys the window while the base fixture's members, which were handed to the host's
    // platform, still exist.
    ~UiFixture() override { window_.reset(); }

    MainWindow& show() {
        window_ = std::make_unique<MainWindow>([this] {
            Platform platform{loop,       clock,
                              prefs,      audio,
                              midi,       *pluginHost,
                              dialogs,    desktop,
                              dir.path(), [this](int s) { exitStatus = s; },
                              &process,   dir / "Recordings"};
            platform.editorWindows = &windows;
            return std::make_unique<TessiroManager>(platform);
        });
        // Connected before the first show, so that this show is noticed too.
        followWindowVisibility(*window_);
        window_->show();
        QApplication::processEvents();
        return *window_;
    }

    TessiroManager& h() { return *window_->host(); }
    ContentView& view() { return *window_->content(); }
    SlotRow& row(int slot) { return *view().instruments()->row(slot); }
    MainWindow& window() { return *window_; }

    // Starts the window's host and lets every instrument arrive.
    void startAndLoadShown() {
        h().start();
        // The simulated loop is separate from Qt's, so its queued work is run here before the
        // widgets settle.
        loop.runPending();
        settle();
    }

    // Lets Qt lay out and paint.
    static void settle() {
        // The second pass takes up events posted while the first was being handled.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    std::unique_ptr<MainWindow> window_;
};

} // namespace tessiro::test
