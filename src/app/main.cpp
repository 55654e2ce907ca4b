/*
 * Starts the program: answers command lines that need no run, hands headless runs over, and
 * otherwise builds the windowed application on the stack of main(). The window gets its host from
 * AppHost on request, and both the session and the quit paths act on that window. The objects
 * refer to one another, so their order matters: later ones are destroyed first, while what they
 * use still exists.
 */
#include "app/AppHost.h"
#include "app/AppMenus.h"
#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/TerminationSignals.h"
#include "app/WindowSession.h"
#include "app/WindowVisibility.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/SystemClock.h"
#include "backends/qt/QtDesktop.h"
#include "backends/qt/QtDialogs.h"
#include "backends/qt/QtHttp.h"
#include "backends/qt/QtMainLoop.h"
#include "ui/Credits.h"
#include "ui/Glyphs.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/MidiLearnMarks.h"
#include "ui/PluginWindow.h"
#include "ui/Theme.h"
#include "updates/OrloUpdate.h"
#include "updates/OrloUpdateChecker.h"
#include "util/Lang.h"
#include "util/XdgPaths.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tessiro;

int main(int argc, char** argv) {
    CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run) return answerWithoutRunning(command);
    catchTerminationSignals();
    // Decided before a QApplication exists, since the headless run creates its own
    // QCoreApplication and a process may have only one.
    if (command.headless) return runHeadless(command);
    int qtArgc = int(command.qtArguments.size());
    // Added after counting: the array ends in a null pointer, as argv does, but the count leaves
    // it out. With two arguments qtArgc is 2 and the vector holds three entries.
    command.qtArguments.push_back(nullptr);
    // Qt keeps referring to qtArgc and the array, so both must outlive app and the vector must not
    // grow from here on.
    QApplication app(qtArgc, command.qtArguments.data());
    QApplication::setApplicationName(QStringLiteral("tessiro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orlo Tessiro"));
    QApplication::setApplicationVersion(QStringLiteral(TESSIRO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tessiro"));
    QApplication::setWindowIcon(applicationIcon());
    Theme::apply(app);
    // Qt's own dialog words (file chooser, standard buttons) in the same language, when the
    // system has Qt's Polish translation.
    QTranslator qtWords;
    if (Lang::isPolish() && qtWords.load(QStringLiteral("qtbase_pl"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtWords);
    }

    QtMainLoop mainLoop;
    SystemClock clock;
    Lv2PluginHost plugins(std::nullopt, std::nullopt, cacheFolder() / "lv2-catalogue.json");
    QtDialogs dialogs;
    QtDesktop desktop;
    QtEditorWindows editorWindows;
    // exitNow ends the process without unwinding main(), so on that path none of these locals is
    // destroyed.
    AppHost appHost(mainLoop, clock, plugins, dialogs, desktop, exitNow, command.setup);
    appHost.editorWindows = &editorWindows;

    MainWindow window([&appHost] { return appHost.takeHost(); });
    // Installed before anything can show the window, so that the first show is noticed as well.
    followWindowVisibility(window);
    editorWindows.automaticEditorMade = [&window](PluginEditor* editor, AutomaticEditor& view) {
        // The window may not have a host yet, so it is asked each time an editor is made.
        if (TessiroManager* host = window.host()) makeParametersLearnable(view, editor, *host);
    };
    HelpWindowOpener help(mainLoop, desktop);
    window.onHelp = [&help] { help.open(); };
    QtHttp http;
    OrloUpdateChecker updates(
        UpdateServices{mainLoop, clock, appHost.userPreferences(), dialogs, desktop, http,
                       [&window] {
                           window.raise();
                           window.activateWindow();
                       }},
        UpdateDeployment{TESSIRO_UPDATE_FEED_HOST, TESSIRO_UPDATE_APP_KEY},
        AppIdentity{Credits::appName(), Credits::version()}, OrloUpdate::isAvailable());
    installMenus(window, updates);
    std::unique_ptr<AppSession> session = joinSessionWithWindow(window, appHost, mainLoop, argv[0]);
    // Asked anew at each use: a session can exist and yet be inactive once the manager has
    // refused, and closing the window then quits as it does without one.
    auto underSession = [&session] { return session && session->active(); };
    // Closing the last window, like the Quit command, saves everything and ends the process;
    // under a session manager closing only hides it.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &window, [&window, underSession] {
        if (!underSession()) window.quit();
    });
    // Also covers an application quit that did not begin with closing the window.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.quit(); });
    quitOnTerminationSignals([&window, underSession] {
        // The session manager asks for a save first when it wants one: quit at once.
        if (underSession()) exitNow(0);
        window.quit();
        // Without a host yet there is nothing to save.
        QCoreApplication::quit();
    });
    // Tests the object, not active(): while the manager has yet to answer the window stays hidden,
    // and the session's hooks show it later.
    if (!session) {
        window.show();
        window.raise();
        window.activateWindow();
    }
    updates.checkOnLaunch();
    return app.exec();
}
