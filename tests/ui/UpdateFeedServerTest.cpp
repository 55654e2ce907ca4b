// The update check end to end over Qt Network against a plain-HTTP feed server on 127.0.0.1,
// with the alert shown by the real dialogs.
#include "backends/posix/SystemClock.h"
#include "backends/qt/QtDialogs.h"
#include "backends/qt/QtHttp.h"
#include "backends/qt/QtMainLoop.h"
#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimDesktop.h"
#include "updates/OrloUpdateChecker.h"
#include "util/Lang.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace tessiro;

namespace {

// Answers every request with one canned HTTP response and remembers what was asked.
class FeedServer {
public:
    // Listens on port 0, which lets the system pick a free port, so servers of several tests
    // cannot collide; host() reports the port chosen. The answer is sent from the same event loop
    // the test runs, so it goes out only while that loop is being processed.
    explicit FeedServer(QByteArray response) : response_(std::move(response)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in fragments, so they are gathered until the blank line
                    // that ends the headers. The buffer and answered_ belong to the server, not to
                    // the socket: one FeedServer sends its response once, and a further check
                    // needs a new server.
                    buffer_ += socket->readAll();
                    if (!buffer_.contains("\r\n\r\n") || answered_) return;
                    answered_ = true;
                    request = buffer_;
                    socket->write(response_);
                    // Closes after the pending bytes are written; the disconnected signal then
                    // deletes the socket.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }

    // Stays empty until a complete set of headers has arrived.
    QByteArray request;

private:
    QTcpServer server_;
    QByteArray response_;
    QByteArray buffer_;
    bool answered_ = false;
};

// Builds a complete response whose length is counted in bytes, not characters, which matters for
// the Polish notes; the body "{}" gives Content-Length 2. Any extraHeaders must end with their own
// line break, because the blank line before the body follows directly.
QByteArray httpResponse(const QByteArray& status, const QByteArray& body,
                        const QByteArray& extraHeaders = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
           body;
}

// What the alert said, and which button was pressed.
struct SeenAlert {
    QString text;
    QString informative;
    QStringList buttons;
    // Stays true only if every label inside the box is set to plain text; one label in another
    // format clears it.
    bool plainText = true;
};

// The parameter chooses the language: true for Polish, false for English.
class UpdateFeedServer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Lang::setPolishForTesting(GetParam()); }
    // The language setting outlives the fixture, so it is put back to English for the tests that
    // follow.
    void TearDown() override { Lang::setPolishForTesting(false); }

    // Runs one manual check against `server` and answers its alert with the button `press`
    // (the first button when there is none of that name).
    std::optional<SeenAlert> checkAgainst(FeedServer& server, const QString& press = {}) {
        // The installed version is 1.2, so a feed offering 1.3 or 2.0 counts as newer.
        OrloUpdateChecker checker(UpdateServices{loop, clock, prefs, dialogs, desktop, http, {}},
                                  UpdateDeployment{server.host().toStdString(), "tessiro", true},
                                  AppIdentity{"Orlo Tessiro", "1.2"}, true);
        std::optional<SeenAlert> seen;
        QTimer watcher;
        // The alert is answered from a timer because a modal box can run an event loop of its own,
        // during which the code after check() is not reached. Each tick looks for an open message
        // box, and `seen` keeps a later tick from answering a second time.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen) return;
            SeenAlert alert{box->text(), box->informativeText(), {}, true};
            for (QLabel* label : box->findChildren<QLabel*>())
                alert.plainText = alert.plainText && label->textFormat() == Qt::PlainText;
            // Stays the choice when no label matches, as with the empty default of `press`.
            QAbstractButton* pressed = box->buttons().first();
            for (QAbstractButton* b : box->buttons()) {
                alert.buttons << b->text();
                if (b->text() == press) pressed = b;
            }
            // Their places on screen follow the desktop's button order.
            alert.buttons.sort();
            // Recorded before the box is answered, since the answer may close it.
            seen = alert;
            // "Escape" stands for the key, not for a button label, so this path clicks nothing.
            if (press == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                pressed->click();
            }
        });
        watcher.start(10);
        checker.check(true);
        // Waits for the check to finish as well as for the alert, so that the effects of the
        // pressed button are in place and the checker is not destroyed in mid-check. After 20
        // seconds without both, the expectation fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen && !checker.running.get(); }, 20000));
        return seen;
    }

    // These outlive the checker made inside checkAgainst(), so a test can still read the
    // preferences and the opened addresses after the call.
    QtMainLoop loop;
    SystemClock clock;
    MemoryPreferences prefs;
    QtDialogs dialogs;
    SimDesktop desktop;
    QtHttp http;
};

// Gives the test instances a readable ending, /Polish or /English, instead of an index.
std::string languageName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Polish" : "English";
}

} // namespace

TEST_P(UpdateFeedServer, aNewerVersionOnTheServerShowsTheAlertWithNotesInTheChosenLanguage) {
    // The entry "other" has a higher version and must not influence the result for "tessiro".
    FeedServer server(httpResponse("200 OK", R"({"apps": {"tessiro": {"version": "1.3",
        "url": "https://orlo.example/tessiro", "notes_en": "Faster <b>loading</b>.",
        "notes_pl": "Szybsze <b>ładowanie</b>."}, "other": {"version": "7", "url": "u"}}})"));
    auto seen = checkAgainst(server, GetParam() ? "Pobierz" : "Download");
    ASSERT_TRUE(seen);
    if (GetParam()) {
        EXPECT_EQ(seen->text, "Dostępna jest nowa wersja Orlo Tessiro 1.3");
        EXPECT_EQ(seen->informative, "Masz wersję 1.2.\n\nSzybsze <b>ładowanie</b>.");
        // Sorting goes by character code: "Pob" comes before "Pom", and "Później" is last because
        // ó has a higher code than o.
        EXPECT_EQ(seen->buttons, (QStringList{"Pobierz", "Pomiń tę wersję", "Później"}));
    } else {
        EXPECT_EQ(seen->text, "A new version of Orlo Tessiro is available: 1.3");
        EXPECT_EQ(seen->informative, "You have version 1.2.\n\nFaster <b>loading</b>.");
        EXPECT_EQ(seen->buttons, (QStringList{"Download", "Later", "Skip This Version"}));
    }
    EXPECT_TRUE(seen->plainText); // the feed's words are never rendered as markup
    // Pressing the download button opens the address from the feed, once.
    EXPECT_EQ(desktop.openedUrls, (std::vector<std::string>{"https://orlo.example/tessiro"}));
    EXPECT_TRUE(server.request.startsWith("GET /wersje.json HTTP/1.1\r\n"))
        << server.request.data();
    EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Orlo-UpdateCheck\r\n"))
        << server.request.data();
    EXPECT_GT(prefs.number(OrloUpdateChecker::lastCheckKey), 1.7e9);
}

// Closing the alert with Escape must neither store a version to skip nor open the download page.
TEST_P(UpdateFeedServer, escapeOnTheNewVersionAlertMeansLater) {
    FeedServer server(httpResponse(
        "200 OK", R"({"apps": {"tessiro": {"version": "2.0", "url": "https://orlo.example/t"}}})"));
    ASSERT_TRUE(checkAgainst(server, "Escape"));
    EXPECT_FALSE(prefs.contains(OrloUpdateChecker::skipVersionKey));
    EXPECT_TRUE(desktop.openedUrls.empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, UpdateFeedServer, ::testing::Values(false, true),
                         languageName);

// A suite of its own, so that it can be instantiated in English alone; the alert texts expected
// below are English.
class UpdateFeedServerFailure : public UpdateFeedServer {};

TEST_P(UpdateFeedServerFailure, badAnswersEndInTheAlertOfTheirCase) {
    struct Case {
        const char* name;
        QByteArray response;
        const char* alert;
    };
    // 2 << 20 is 2,097,152 bytes of spaces.
    const QByteArray big(2 << 20, ' ');
    // The cut-off JSON comes in a complete 200 response and ends as "up to date", whereas a 404 or
    // an oversized body ends as a failed check.
    const Case cases[] = {
        {"malformed", httpResponse("200 OK", "{\"apps\": {\"tessiro\": "), "You're up to date"},
        {"not found", httpResponse("404 Not Found", "{}"), "Couldn't check for updates"},
        // Claims 50 MB: given up at the first bytes.
        {"50 MB", "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\nConnection: close\r\n\r\n" + big,
         "Couldn't check for updates"},
        // No length given: given up once past the limit.
        {"unbounded", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big,
         "Couldn't check for updates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, as one server answers once.
        FeedServer server(c.response);
        auto seen = checkAgainst(server);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->text.toStdString(), c.alert);
    }
    EXPECT_TRUE(desktop.openedUrls.empty());
}

TEST_P(UpdateFeedServerFailure, aServerThatIsNotThereFailsTheCheck) {
    quint16 port = 0;
    {
        // Borrows a free port and gives it up at the end of the block, so that nothing listens
        // there when the checker connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    OrloUpdateChecker checker(
        UpdateServices{loop, clock, prefs, dialogs, desktop, http, {}},
        UpdateDeployment{"127.0.0.1:" + std::to_string(port), "tessiro", true},
        AppIdentity{"Orlo Tessiro", "1.2"}, true);
    QString text;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->buttons().first()->click();
        }
    });
    watcher.start(10);
    checker.check(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 20000));
    EXPECT_EQ(text.toStdString(), "Couldn't check for updates");
}

INSTANTIATE_TEST_SUITE_P(English, UpdateFeedServerFailure, ::testing::Values(false), languageName);

TEST(QtHttp, canSpeakHttpsForTheRealFeed) {
    // Qt loads its TLS backend (OpenSSL) at run time; without it every real check would fail.
    EXPECT_TRUE(QSslSocket::supportsSsl()) << QSslSocket::activeBackend().toStdString();
}
