#include "app/Headless.h"

#include "app/AppHost.h"
#include "app/SessionStart.h"
#include "app/TerminationSignals.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/ConsoleDialogs.h"
#include "backends/posix/SystemClock.h"
#include "backends/qt/QtDesktop.h"
#include "backends/qt/QtMainLoop.h"
#include "util/Diagnostics.h"
#include "util/XdgPaths.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tessiro {

namespace {

// Without a server at boot the stage box waits for one: Start is tried again this often.
constexpr double startRetrySeconds = 2;

// Runs the host on its own: status lines and slot failures out (the host itself tells of
// loaded instruments), audio started (again, until a server answers).
class HeadlessRun {
public:
    HeadlessRun(TessiroManager& host, MainLoop& loop) : host_(host), loop_(loop) {
        watches_.push_back(host_.statusMessage.observe([](const std::string& line) {
            if (!line.empty()) diagnostic(line);
        }));
        for (const auto& slot : host_.slots()) {
            const int number = slot->id + 1;
            watches_.push_back(slot->status.observe([number](const SlotStatus& status) {
                if (status.kind == SlotStatus::Kind::failed) {
                    diagnostic("Slot " + std::to_string(number) + ": " + status.text);
                }
            }));
        }
        start();
    }

private:
    void start() {
        host_.start();
        if (!host_.isRunning) loop_.postAfter(startRetrySeconds, [this] { start(); });
    }

    TessiroManager& host_;
    MainLoop& loop_;
    std::vector<Connection> watches_;
};

} // namespace

int runHeadless(CommandLine& command) {
    int qtArgc = int(command.qtArguments.size());
    command.qtArguments.push_back(nullptr);
    QCoreApplication app(qtArgc, command.qtArguments.data());
    QCoreApplication::setApplicationName(QStringLiteral("tessiro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSIRO_VERSION));

    QtMainLoop mainLoop;
    SystemClock clock;
    Lv2PluginHost plugins(std::nullopt, std::nullopt, cacheFolder() / "lv2-catalogue.json");
    ConsoleDialogs dialogs;
    QtDesktop desktop; // never asked for the clipboard here: only windows use it
    AppHost appHost(mainLoop, clock, plugins, dialogs, desktop, exitNow, command.setup);
    std::unique_ptr<HeadlessRun> run;
    auto runWith = [&](const FileLocations& files, const std::string& clientName) -> auto& {
        TessiroManager& host = appHost.make(files, clientName);
        run = std::make_unique<HeadlessRun>(host, mainLoop);
        return host;
    };

    NsmSession::Hooks hooks;
    hooks.makeHost = runWith;
    hooks.runWithoutSession = [&](const std::string&) { runWith(FileLocations::xdg(), "Tessiro"); };
    std::unique_ptr<AppSession> session =
        joinSessionFromEnvironment(mainLoop, command.qtArguments[0], false, std::move(hooks));
    if (!session) runWith(FileLocations::xdg(), "Tessiro");

    quitOnTerminationSignals([&] {
        // The session manager asks for a save first when it wants one: quit at once.
        if (session && session->active()) exitNow(0);
        if (appHost.host()) appHost.host()->quit();
        QCoreApplication::quit();
    });
    return app.exec();
}

} // namespace tessiro
