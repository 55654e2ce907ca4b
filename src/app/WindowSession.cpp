/*
 * Ties the main window to a session through hooks that make the host and show or hide the window.
 * In the other direction, an event filter on the window reports each show and hide that the
 * program itself causes, including those the session asked for.
 */
#include "app/WindowSession.h"

#include "app/AppHost.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace tessiro {

namespace {

void showWindow(MainWindow& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// Tells the session when the program shows or hides the window; a minimised window (the
// window system's own hide) still counts as shown.
class VisibilityWatch : public QObject {
public:
    VisibilityWatch(MainWindow& window, NsmSession& session) : QObject(&window), session_(session) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (!event->spontaneous()) {
            if (event->type() == QEvent::Show) session_.guiShown(true);
            if (event->type() == QEvent::Hide) session_.guiShown(false);
        }
        // False passes the event on: the watch only looks, and the window still handles it.
        return false;
    }

private:
    NsmSession& session_;
};

} // namespace

std::unique_ptr<AppSession> joinSessionWithWindow(MainWindow& window, AppHost& appHost,
                                                  MainLoop& loop, const char* argv0) {
    NsmSession::Hooks hooks;
    hooks.makeHost = [&appHost](const FileLocations& files,
                                const std::string& clientName) -> TessiroManager& {
        return appHost.make(files, clientName);
    };
    hooks.showGui = [&window](bool show) {
        if (show) {
            showWindow(window);
        } else {
            window.hide();
        }
    };
    hooks.runWithoutSession = [&window](const std::string&) {
        // Undoes the setting made after joining: with no manager to show the window again, closing
        // it has to count as quitting.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        showWindow(window);
    };
    auto session = joinSessionFromEnvironment(loop, argv0, true, std::move(hooks));
    if (!session) return nullptr;
    // A window the session has hidden must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The window is its QObject parent and deletes it.
    new VisibilityWatch(window, *session->session);
    return session;
}

} // namespace tessiro
