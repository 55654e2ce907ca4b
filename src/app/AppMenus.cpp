/*
 * Fills the window's menu bar and connects its entries to the window, its host or the update
 * checker. The menus can be built before there is a host, so handlers that need one ask
 * window.host() each time they run and do nothing, or show no tick, while it is null. Ticks are
 * not kept in step continuously: they are read again from the host whenever their menu opens.
 */
#include "app/AppMenus.h"

#include "host/TessiroManager.h"
#include "ui/Credits.h"
#include "ui/MainWindow.h"
#include "ui/QtStrings.h"
#include "ui/UiTexts.h"
#include "ui/UpdateMenuItems.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenuBar>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tessiro {

namespace {

// "Keep setups ready": All, Only neighbours or Off, and the memory they may take.
void addReadySetupsMenu(QMenu& app, MainWindow& window) {
    QMenu* menu = app.addMenu(qs(uiTexts::keepSetupsReady));
    auto* group = new QActionGroup(menu);
    const std::pair<KeepSetupsReady, const Text*> choices[] = {
        {KeepSetupsReady::all, &uiTexts::keepAllReady},
        {KeepSetupsReady::neighbours, &uiTexts::keepNeighboursReady},
        {KeepSetupsReady::off, &uiTexts::keepNoneReady},
    };
    for (const auto& [keep, text] : choices) {
        QAction* action = menu->addAction(qs(*text));
        action->setCheckable(true);
        group->addAction(action);
        QObject::connect(menu, &QMenu::aboutToShow, action, [&window, action, keep = keep] {
            // setChecked() does not emit triggered, so refreshing the tick never writes the
            // setting back to the host.
            action->setChecked(window.host() && window.host()->readySetups().keep() == keep);
        });
        // The handler gets its own copy of keep, because the choices array is gone once this
        // function returns.
        QObject::connect(action, &QAction::triggered, &window, [&window, keep = keep] {
            if (window.host()) window.host()->readySetups().setKeep(keep);
        });
    }
    menu->addSeparator();
    QAction* budget = menu->addAction(qs(uiTexts::readyBudget));
    QObject::connect(budget, &QAction::triggered, &window, [&window] {
        if (!window.host()) return;
        ReadySetups& ready = window.host()->readySetups();
        bool ok = false;
        // The budget is in bytes and the dialog in MiB: 2147483648 >> 20 shows 2048. Capping at 1
        // << 24 (16 TiB) before the cast keeps the number within int and within the dialog's
        // range; a remainder below one MiB is dropped.
        const int megabytes = QInputDialog::getInt(
            &window, qs(uiTexts::keepSetupsReady), qs(uiTexts::readyBudgetPrompt),
            int(std::min<std::uint64_t>(ready.budget() >> 20, 1 << 24)), 0, 1 << 24, 256, &ok);
        // Widened before the shift, since 4096 << 20 is already 2^32 and would not fit a 32-bit
        // int. On Cancel ok is false and the budget stays as it was.
        if (ok) ready.setBudget(std::uint64_t(megabytes) << 20);
    });
}

} // namespace

void installMenus(MainWindow& window, OrloUpdateChecker& updates) {
    QMenuBar* bar = window.menuBar();

    QMenu* app = bar->addMenu(qs(uiTexts::appName));
    QAction* about = app->addAction(qs(uiTexts::aboutApp));
    // Roles matter on macOS, where Qt moves such entries into the system's application menu.
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, &window,
                     [&window] { Credits::showAboutPanel(&window); });
    new UpdateMenuItems(*app, updates);
    app->addSeparator();
    QAction* ownProcess = app->addAction(qs(uiTexts::allInOwnProcess));
    ownProcess->setCheckable(true);
    // The host comes with the window's first showing: the tick is read when the menu opens.
    QObject::connect(app, &QMenu::aboutToShow, ownProcess, [&window, ownProcess] {
        ownProcess->setChecked(window.host() && window.host()->allInOwnProcess());
    });
    QObject::connect(ownProcess, &QAction::triggered, &window, [&window](bool on) {
        if (window.host()) window.host()->setAllInOwnProcess(on);
    });
    addReadySetupsMenu(*app, window);
    app->addSeparator();
    QAction* panic = app->addAction(qs(uiTexts::panicMenu));
    panic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    // Application-wide, so the key also works while another window of the program is active.
    panic->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(panic, &QAction::triggered, &window, [&window] { window.panic(); });
    QAction* controls = app->addAction(qs(uiTexts::midiControlsMenu));
    QObject::connect(controls, &QAction::triggered, &window,
                     [&window] { window.showMidiControls(); });
    app->addSeparator();
    QAction* quit = app->addAction(qs(uiTexts::quitApp));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QAction::triggered, &window, [&window] { window.quit(); });

    QMenu* help = bar->addMenu(qs(uiTexts::helpMenu));
    QAction* guide = help->addAction(qs(uiTexts::userGuideMenu));
    // One sequence only: Qt already matches Ctrl+Shift+/ to Ctrl+? on layouts where "?" is
    // Shift+/, and a second spelling of the same keys makes the shortcut ambiguous and dead.
    guide->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
    guide->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(guide, &QAction::triggered, &window, [&window] {
        // Looked up at click time, so it may be set after the menus are installed; without it the
        // entry does nothing.
        if (window.onHelp) window.onHelp();
    });
}

} // namespace tessiro
