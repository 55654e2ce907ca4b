#include "app/AppMenus.h"
#include "app/CommandLine.h"
#include "app/TerminationSignals.h"
#include "backends/jack/JackAudioSystem.h"
#include "backends/jack/JackBackend.h"
#include "backends/jack/JackMidiSystem.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/JsonPreferences.h"
#include "backends/posix/SystemClock.h"
#include "backends/qt/QtDesktop.h"
#include "backends/qt/QtDialogs.h"
#include "backends/qt/QtMainLoop.h"
#include "host/TessiroManager.h"
#include "platform/Platform.h"
#include "ui/Glyphs.h"
#include "ui/MainWindow.h"
#include "ui/Theme.h"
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
    CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run) return answerWithoutRunning(command);
    int qtArgc = int(command.qtArguments.size());
    command.qtArguments.push_back(nullptr);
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
    JsonPreferences preferences(JsonPreferences::defaultPath(), &mainLoop);
    JackBackend jack(mainLoop);
    JackAudioSystem audio(jack);
    JackMidiSystem midi(jack);
    Lv2PluginHost plugins;
    QtDialogs dialogs;
    QtDesktop desktop;
    Platform platform{mainLoop, clock,   preferences,
                      audio,    midi,    plugins,
                      dialogs,  desktop, applicationSupportFolder(),
                      exitNow};

    MainWindow window([&platform] { return std::make_unique<TessiroManager>(platform); });
    installMenus(window);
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
    return app.exec();
}
