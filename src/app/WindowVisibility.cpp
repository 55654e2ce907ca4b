/*
 * Watches the main window's events and passes its visibility to the engine lifecycle of whichever
 * host the window has at that moment.
 */
#include "app/WindowVisibility.h"

#include "host/EngineLifecycle.h"
#include "host/TessiroManager.h"
#include "ui/MainWindow.h"

#include <QEvent>

namespace tessiro {

namespace {

class VisibilityFollower : public QObject {
public:
    explicit VisibilityFollower(MainWindow& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        // A filter runs before the window handles the event, so the state is read later, from the
        // queue.
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)
            QMetaObject::invokeMethod(
                this, [this] { tell(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void tell() {
        // A minimised window is still visible to Qt, hence both tests.
        if (TessiroManager* host = window_.host())
            host->lifecycle().setWindowVisible(window_.isVisible() && !window_.isMinimized());
    }

    MainWindow& window_;
};

} // namespace

void followWindowVisibility(MainWindow& window) {
    new VisibilityFollower(window);
}

} // namespace tessiro
