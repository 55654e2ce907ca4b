/*
 * Takes the update check from request to dialog against simulated HTTP, dialogs and time. check()
 * asks for the feed; the answer or a timeout is handled on the main loop, where the version found
 * is compared with the running 1.2. A manual check also tells the user that nothing newer was
 * found or that it failed, while an automatic one speaks up just for a newer version that isn't
 * skipped. The preferences carry the last check's time, the skipped version and the automatic
 * setting from one check to the next, so the order of checks within a test matters.
 */
#include "updates/OrloUpdateChecker.h"
#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimHttp.h"
#include "backends/sim/SimMainLoop.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace tessiro;

namespace {

constexpr double hour = 3600;

std::string feed(const std::string& version, const std::string& url = "https://orlo.example/get",
                 const std::string& extra = "") {
    // extra is pasted in raw after the url, so it has to bring its own leading comma.
    return R"({"apps": {"tessiro": {"version": ")" + version + R"(", "url": ")" + url + "\"" +
           extra + "}}}";
}

class UpdateChecker : public ::testing::Test {
protected:
    // The language is global state: a test that ends in Polish would otherwise change the texts
    // the next one expects.
    ~UpdateChecker() override { Lang::setPolishForTesting(false); }

    OrloUpdateChecker& make(bool sandboxFree = true, std::string host = "orlo.example") {
        checker = std::make_unique<OrloUpdateChecker>(
            UpdateServices{loop, clock, prefs, dialogs, desktop, http, [this] { ++fronted; }},
            UpdateDeployment{std::move(host), "tessiro"}, AppIdentity{"Orlo Tessiro", "1.2"},
            sandboxFree);
        return *checker;
    }
    // Seconds since the clock's epoch, the form in which lastCheckKey is stored.
    double now() const {
        return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    }
    // A manual check answered with `body` (or with an error when absent).
    void checkAnswered(bool manual, std::optional<std::string> body, std::string error = {}) {
        // Requests are numbered from 0 in the order sent, so the count before the call is the new
        // one's index. The checker must be idle, or no request goes out and the assertion ends
        // this helper, though not the test that called it.
        size_t before = http.sentCount();
        checker->check(manual);
        ASSERT_EQ(http.sentCount(), before + 1);
        http.answer(before, {std::move(body), std::move(error)});
        loop.runPending();
    }
    // Null when nothing was asked. It points into dialogs.asked, so fetch it again after each
    // check.
    const SimDialogs::Asked* lastAlert() const {
        return dialogs.asked.empty() ? nullptr : &dialogs.asked.back();
    }

    SimClock clock;
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimDialogs dialogs;
    SimDesktop desktop;
    SimHttp http;
    int fronted = 0;
    std::unique_ptr<OrloUpdateChecker> checker;
};

} // namespace

TEST_F(UpdateChecker, launchChecksThreeSecondsLaterOnlyWhenTwentyHoursHavePassed) {
    struct Case {
        double hoursSinceLastCheck;
        bool checks;
    };
    for (Case c : {Case{19, false}, Case{20, false}, Case{21, true}, Case{1e6, true}}) {
        SCOPED_TRACE(c.hoursSinceLastCheck);
        size_t before = http.sentCount();
        make();
        // The age is judged when checkOnLaunch() is called: exactly 20 hours leads to no check,
        // though the 3 s wait would carry it past the limit.
        prefs.setDouble(OrloUpdateChecker::lastCheckKey, now() - c.hoursSinceLastCheck * hour);
        checker->checkOnLaunch();
        loop.advance(2.9);
        EXPECT_EQ(http.sentCount(), before);
        loop.advance(0.2);
        EXPECT_EQ(http.sentCount(), before + (c.checks ? 1 : 0));
        checker.reset();
    }
}

TEST_F(UpdateChecker, theRequestIsOneUncachedGetOfTheFeedWithItsUserAgentAndLimits) {
    make().check(true);
    ASSERT_EQ(http.sentCount(), 1u);
    HttpRequest sent = http.request(0);
    EXPECT_EQ(sent.url, "https://orlo.example/wersje.json");
    EXPECT_EQ(sent.timeoutSeconds, 15);
    EXPECT_EQ(sent.maxBodyBytes, 1u << 20);
    ASSERT_EQ(sent.headers.size(), 1u);
    EXPECT_EQ(sent.headers[0].first, "User-Agent");
    EXPECT_EQ(sent.headers[0].second, "Orlo-UpdateCheck");
}

TEST_F(UpdateChecker, neverAskedWhenAutomaticIsOffButTheMenuCommandStillWorks) {
    // Written before make(), because the settings read it when they are constructed.
    prefs.setBool(OrloUpdateSettings::automaticKey, false);
    make();
    EXPECT_FALSE(checker->settings.automatic.get());
    checker->checkOnLaunch();
    loop.advance(10);
    EXPECT_EQ(http.sentCount(), 0u);
    checker->check(true);
    EXPECT_EQ(http.sentCount(), 1u);
}

TEST_F(UpdateChecker, insideASandboxOrWithoutAFeedServerNoRequestIsEverSent) {
    // Unavailable in three ways: in a sandbox, with no feed server, and with a value that is not a
    // bare host name. Even the manual command then stays silent, with no alert, and 60 s outlasts
    // both the launch delay and the request's timeout.
    for (auto [sandboxFree, host] : {std::pair{false, "orlo.example"}, std::pair{true, ""},
                                     std::pair{true, "evil.example/path"}}) {
        make(sandboxFree, host);
        EXPECT_FALSE(checker->isAvailable());
        checker->checkOnLaunch();
        checker->check(true);
        loop.advance(60);
    }
    EXPECT_EQ(http.sentCount(), 0u);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(UpdateChecker, automaticSettingStartsTrueAndWritesEveryAssignment) {
    prefs.setString(OrloUpdateSettings::automaticKey, "no"); // not a boolean: the default
    OrloUpdateSettings settings(prefs);
    EXPECT_TRUE(settings.automatic.get());
    int writes = prefs.writes;
    // Assigning true over the default true still writes, so the count goes up by 2, not 1.
    settings.setAutomatic(true);
    settings.setAutomatic(false);
    EXPECT_EQ(prefs.writes, writes + 2);
    EXPECT_FALSE(prefs.boolean(OrloUpdateSettings::automaticKey));
    EXPECT_FALSE(OrloUpdateSettings(prefs).automatic.get());
}

// What each answer shows, for a manual and an automatic check.
TEST_F(UpdateChecker, eachAnswerLeadsToItsAlertOrToSilence) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        const char* error;
        const char* manualAlert; // the automatic check shows it only for a newer version
    };
    // 1.2.0 equals 1.2: a missing part counts as zero. A feed that can't be read, or has no entry,
    // counts as up to date and not as a failure. A failure takes an error without a body, since a
    // body that comes with an error is still used.
    const Case cases[] = {
        {"newer", feed("1.3"), "", "A new version of Orlo Tessiro is available: 1.3"},
        {"same", feed("1.2.0"), "", "You're up to date"},
        {"older", feed("1.1.9"), "", "You're up to date"},
        {"malformed", std::string("{\"apps\": {"), "", "You're up to date"},
        {"no entry", std::string(R"({"apps": {}})"), "", "You're up to date"},
        {"network error", std::nullopt, "Connection refused", "Couldn't check for updates"},
        {"error with a body", std::string(feed("1.3")), "HTTP status 500",
         "A new version of Orlo Tessiro is available: 1.3"},
        {"too large", std::nullopt, "answer larger than the limit", "Couldn't check for updates"},
    };
    make();
    for (const Case& c : cases) {
        // The manual pass comes first. Its alert has no scripted answer and must not store a
        // skipped version, or the automatic pass after it would stay silent about the newer one.
        for (bool manual : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (manual ? " manual" : " automatic"));
            dialogs.asked.clear();
            // Cleared so that the time compared below has to come from this check; a check that
            // failed stores it too.
            prefs.remove(OrloUpdateChecker::lastCheckKey);
            checkAnswered(manual, c.body, c.error);
            EXPECT_FALSE(checker->running.get());
            EXPECT_EQ(prefs.number(OrloUpdateChecker::lastCheckKey), now());
            bool newer = std::string(c.manualAlert).starts_with("A new");
            if (manual || newer) {
                ASSERT_EQ(dialogs.asked.size(), 1u);
                EXPECT_EQ(dialogs.asked[0].message, c.manualAlert);
            } else {
                EXPECT_TRUE(dialogs.asked.empty());
            }
        }
    }
}

TEST_F(UpdateChecker, theAlertsSayWhatTheyFoundInEitherLanguage) {
    make();
    checkAnswered(true, feed("1.3", "https://orlo.example/get", R"(, "notes_en": "Faster.")"));
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->informative, "You have version 1.2.\n\nFaster.");
    EXPECT_EQ(lastAlert()->buttons,
              (std::vector<std::string>{"Download", "Later", "Skip This Version"}));
    EXPECT_EQ(lastAlert()->escapeButton, 1); // Escape means Later
    EXPECT_EQ(fronted, 1);

    checkAnswered(true, feed("1.2"));
    EXPECT_EQ(lastAlert()->informative, "Orlo Tessiro 1.2 is the latest version.");
    EXPECT_TRUE(lastAlert()->buttons.empty()); // the single default button
    checkAnswered(true, std::nullopt, "offline");
    EXPECT_EQ(lastAlert()->informative, "Check your internet connection and try again.");

    // The same checker goes on in the other language, so the texts have to be chosen when an alert
    // is shown, not when the checker is made.
    Lang::setPolishForTesting(true);
    checkAnswered(true, feed("1.3"));
    EXPECT_EQ(lastAlert()->message, "Dostępna jest nowa wersja Orlo Tessiro 1.3");
    EXPECT_EQ(lastAlert()->informative, "Masz wersję 1.2.");
    EXPECT_EQ(lastAlert()->buttons,
              (std::vector<std::string>{"Pobierz", "Później", "Pomiń tę wersję"}));
    checkAnswered(true, feed("1.2"));
    EXPECT_EQ(lastAlert()->message, "Masz najnowszą wersję");
    EXPECT_EQ(lastAlert()->informative, "Orlo Tessiro 1.2 jest aktualny.");
    checkAnswered(true, std::nullopt, "offline");
    EXPECT_EQ(lastAlert()->message, "Nie udało się sprawdzić");
    EXPECT_EQ(lastAlert()->informative, "Sprawdź połączenie z internetem i spróbuj ponownie.");
}

TEST_F(UpdateChecker, notesMissingInTheUsersLanguageFallBackToTheOther) {
    struct Case {
        bool polish;
        const char* notes;
        const char* informative;
    };
    // Empty notes count as missing, and without notes the blank line before them goes too.
    const Case cases[] = {
        {false, R"(, "notes_en": "EN", "notes_pl": "PL")", "You have version 1.2.\n\nEN"},
        {false, R"(, "notes_pl": "PL")", "You have version 1.2.\n\nPL"},
        {true, R"(, "notes_en": "EN", "notes_pl": "PL")", "Masz wersję 1.2.\n\nPL"},
        {true, R"(, "notes_en": "EN")", "Masz wersję 1.2.\n\nEN"},
        {false, "", "You have version 1.2."},
        {true, R"(, "notes_pl": "")", "Masz wersję 1.2."},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        Lang::setPolishForTesting(c.polish);
        checkAnswered(true, feed("2.0", "https://orlo.example/get", c.notes));
        ASSERT_TRUE(lastAlert());
        EXPECT_EQ(lastAlert()->informative, c.informative);
    }
}

TEST_F(UpdateChecker, aSkippedVersionIsSilentAutomaticallyButShownOnRequest) {
    make();
    dialogs.alertAnswers = {2}; // Skip This Version
    checkAnswered(true, feed("1.3"));
    EXPECT_EQ(prefs.string(OrloUpdateChecker::skipVersionKey), "1.3");

    checkAnswered(false, feed("1.3"));
    EXPECT_EQ(dialogs.asked.size(), 1u);
    dialogs.alertAnswers = {1}; // Later
    checkAnswered(true, feed("1.3"));
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // Asked for by hand, the skipped version comes with all three buttons again, and answering
    // Later doesn't lift the skip.
    EXPECT_EQ(dialogs.asked[1].buttons.size(), 3u);
    // A still newer version speaks up again.
    dialogs.alertAnswers = {1};
    // The skip covers 1.3 alone, so even an automatic check shows 1.3.1.
    checkAnswered(false, feed("1.3.1"));
    EXPECT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(prefs.string(OrloUpdateChecker::skipVersionKey), "1.3");
    EXPECT_TRUE(desktop.openedUrls.empty());
}

TEST_F(UpdateChecker, downloadOpensOnlyAnHttpsPageInTheBrowser) {
    struct Case {
        const char* url;
        bool opened;
    };
    // Plain http is refused just like file and javascript addresses. Download stores no skipped
    // version, whether or not a page was opened.
    const Case cases[] = {
        {"https://orlo.example/tessiro", true},
        {"file:///usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http://orlo.example/tessiro", false},
        {"ftp://orlo.example/tessiro.deb", false},
        {"not an address", false},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        desktop.openedUrls.clear();
        dialogs.alertAnswers = {0}; // Download
        checkAnswered(true, feed("1.3", c.url));
        EXPECT_EQ(desktop.openedUrls,
                  c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_FALSE(prefs.contains(OrloUpdateChecker::skipVersionKey));
    }
}

TEST_F(UpdateChecker, aSecondCommandDuringARequestSendsNothing) {
    make().check(true);
    // Both calls are dropped, not queued: the answer below leads to one dialog, and the second
    // request takes a new command.
    checker->check(true);
    checker->check(false);
    EXPECT_EQ(http.sentCount(), 1u);
    EXPECT_TRUE(checker->running.get());
    http.answerBody(0, feed("1.2"));
    loop.runPending();
    EXPECT_FALSE(checker->running.get());
    EXPECT_EQ(dialogs.asked.size(), 1u);
    checker->check(true);
    EXPECT_EQ(http.sentCount(), 2u);
}

TEST_F(UpdateChecker, aRequestWithoutAnswerTimesOutAfterFifteenSecondsAndALateAnswerIsDropped) {
    make().check(true);
    // 14.9 s and then 0.2 s enclose the 15 s limit in virtual time. The simulated HTTP is given no
    // clock, so the checker itself has to end the wait.
    loop.advance(14.9);
    EXPECT_TRUE(checker->running.get());
    EXPECT_TRUE(dialogs.asked.empty());
    loop.advance(0.2);
    EXPECT_FALSE(checker->running.get());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].message, "Couldn't check for updates");
    EXPECT_GT(prefs.number(OrloUpdateChecker::lastCheckKey), 0);

    // 9.0 is newer than 1.2 and would raise an alert if the answer were still accepted.
    http.answerBody(0, feed("9.0"));
    loop.runPending();
    EXPECT_EQ(dialogs.asked.size(), 1u);
    // An automatic check that times out stays silent.
    checker->check(false);
    loop.advance(16);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_FALSE(checker->running.get());
}

TEST_F(UpdateChecker, anAnswerFromAnotherThreadIsPresentedOnTheMainLoop) {
    make().check(true);
    std::thread network([this] { http.answerBody(0, feed("1.3")); });
    network.join();
    // The thread is joined, so the answer has been delivered, but it waits in the loop's queue:
    // the alert belongs to the main loop, not to the thread that brought the answer.
    EXPECT_TRUE(dialogs.asked.empty());
    loop.runPending();
    ASSERT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(UpdateChecker, anAnswerAfterTheCheckerIsGoneTouchesNothing) {
    make().check(true);
    // Two things could still come back to the checker: the answer and the 15 s timeout, which the
    // 20 s below run past. Neither may touch it once it is destroyed.
    checker.reset();
    http.answerBody(0, feed("1.3"));
    loop.runPending();
    loop.advance(20);
    EXPECT_TRUE(dialogs.asked.empty());
}
