/*
 * Checks the update commands of a menu and the contents of the about window, once in English and
 * once in Polish. The fixture switches the language around each test and builds an update checker
 * on simulated services. The menu tests trigger actions and read the effect back from the
 * checker's settings, the preferences and the count of requests sent. The about test inspects its
 * window from a timer callback while the window is open.
 */
#include "Screenshots.h"

#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimHttp.h"
#include "backends/sim/SimMainLoop.h"
#include "ui/Credits.h"
#include "ui/UpdateMenuItems.h"
#include "updates/OrloUpdateChecker.h"
#include "util/Lang.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessiro;

namespace {

class AboutAndMenus : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Lang::setPolishForTesting(GetParam()); }
    // The language is a global setting, so it goes back to English for whichever test runs next.
    void TearDown() override { Lang::setPolishForTesting(false); }

    std::unique_ptr<OrloUpdateChecker> checker(bool available) {
        return std::make_unique<OrloUpdateChecker>(
            UpdateServices{loop, clock, prefs, dialogs, desktop, http, {}},
            UpdateDeployment{"orlo.example", "tessiro"}, AppIdentity{"Orlo Tessiro", "1.2"},
            available);
    }

    SimClock clock;
    // Built from clock, so clock must stay declared above it: members are initialised in
    // declaration order.
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimDialogs dialogs;
    SimDesktop desktop;
    SimHttp http;
};

// gtest appends this to the test's name, so it must hold only letters, digits and underscores.
std::string languageName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Polish" : "English";
}

} // namespace

TEST_P(AboutAndMenus, theUpdateCommandsCheckAndFollowTheAutomaticSetting) {
    auto updates = checker(true);
    QMenu menu;
    auto* items = new UpdateMenuItems(menu, *updates);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(),
              GetParam() ? QString("Sprawdź uaktualnienia…") : QString("Check for Updates…"));
    EXPECT_EQ(menu.actions()[1]->text(),
              GetParam() ? QString("Sprawdzaj automatycznie") : QString("Check Automatically"));

    QAction* automatic = items->automatic();
    EXPECT_TRUE(automatic->isCheckable());
    // The preferences start empty, so this is the default: automatic checks are on.
    EXPECT_TRUE(automatic->isChecked());
    automatic->trigger();
    EXPECT_FALSE(updates->settings.automatic.get());
    EXPECT_FALSE(prefs.boolean(OrloUpdateSettings::automaticKey));
    // The key must really have been written; a false that only stood for a missing key would not
    // pass.
    EXPECT_TRUE(prefs.contains(OrloUpdateSettings::automaticKey));
    // Now the other direction: a change made in the settings must show in the menu's check mark.
    updates->settings.setAutomatic(true);
    EXPECT_TRUE(automatic->isChecked());

    items->checkNow()->trigger();
    items->checkNow()->trigger();
    // Two triggers in a row, with nothing done between them, must send a single request.
    EXPECT_EQ(http.sentCount(), 1u);
}

TEST_P(AboutAndMenus, insideASandboxTheMenuHasNoUpdateCommands) {
    auto updates = checker(false);
    QMenu menu;
    new UpdateMenuItems(menu, *updates);
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_P(AboutAndMenus, theAboutWindowShowsNameVersionAndCredits) {
    QString title;
    QStringList lines;
    QImage shot;
    // Queued before the window opens, because showAboutPanel() is expected to return only once it
    // closes; the callback then runs in the window's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        // Returning here leaves title and lines empty, so the comparisons below cannot pass by
        // accident.
        if (!about || about->objectName() != "about") return;
        // Lets pending layout and paint events finish before the texts are read and the picture is
        // taken.
        QApplication::processEvents();
        title = about->windowTitle();
        for (const char* name : {"aboutName", "aboutVersion", "aboutCredits"})
            lines << about->findChild<QLabel*>(name)->text();
        shot = about->grab().toImage();
        // Closing the window ends its modal loop and lets the test go on to the comparisons.
        about->close();
    });
    Credits::showAboutPanel(nullptr);
    bool pl = GetParam();
    EXPECT_EQ(title, pl ? QString("O programie Orlo Tessiro") : QString("About Orlo Tessiro"));
    // The order follows the label names in the callback: name, version, credits.
    EXPECT_EQ(lines, (QStringList{
                         "Orlo Tessiro", QString(pl ? "Wersja " : "Version ") + TESSIRO_VERSION,
                         pl ? "Pomysł i koncepcja: Orlo, 2026" : "Idea and concept: Orlo, 2026"}));
    EXPECT_TRUE(shot.save(test::screenshotPath(pl ? "about-pl.png" : "about-en.png")));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AboutAndMenus, ::testing::Values(false, true),
                         languageName);
