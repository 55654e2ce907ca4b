#include "app/AppMenus.h"
#include "app/TerminationSignals.h"
#include "backends/jack/JackAudioSystem.h"
#include "backends/jack/JackBackend.h"
#include "backends/jack/JackMidiSystem.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/JsonPreferences.h"
#include "backends/posix/PosixProcessInfo.h"
#include "backends/posix/SystemClock.h"
#include "backends/qt/QtDesktop.h"
#include "backends/qt/QtDialogs.h"
#include "backends/qt/QtHttp.h"
#include "backends/qt/QtMainLoop.h"
#include "host/TessiroManager.h"
#include "platform/Platform.h"
#include "ui/Credits.h"
#include "ui/Glyphs.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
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

namespace {

// The last step of quitting: the host has saved everything and flushed its output.
[[noreturn]] void exitNow(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    JsonPreferences preferences(JsonPreferences::defaultPath(), &mainLoop);
    JackBackend jack(mainLoop);
    JackAudioSystem audio(jack);
    JackMidiSystem midi(jack);
    Lv2PluginHost plugins;
    QtDialogs dialogs;
    QtDesktop desktop;
    PosixProcessInfo process;
    Platform platform{mainLoop, clock,    preferences,
                      audio,    midi,     plugins,
                      dialogs,  desktop,  applicationSupportFolder(),
                      exitNow,  &process, defaultRecordingsFolder()};

    MainWindow window([&platform] { return std::make_unique<TessiroManager>(platform); });
    HelpWindowOpener help(mainLoop, desktop);
    window.onHelp = [&help] { help.open(); };
    QtHttp http;
    OrloUpdateChecker updates(UpdateServices{mainLoop, clock, preferences, dialogs, desktop, http,
                                             [&window] {
                                                 window.raise();
                                                 window.activateWindow();
                                             }},
                              UpdateDeployment{TESSIRO_UPDATE_FEED_HOST, TESSIRO_UPDATE_APP_KEY},
                              AppIdentity{Credits::appName(), Credits::version()},
                              OrloUpdate::isAvailable());
    installMenus(window, updates);
    // Closing the last window, like the Quit command, saves everything and ends the process.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &window,
                     [&window] { window.quit(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.quit(); });
    quitOnTerminationSignals([&window] {
        window.quit();
        // Without a host yet there is nothing to save.
        QCoreApplication::quit();
    });
    window.show();
    window.raise();
    window.activateWindow();
    updates.checkOnLaunch();
    return app.exec();
}
