/*
 * Checks the user guide from its content up to its window, with most tests run once in English and
 * once in Polish. The content tests build the document and look at its sections, step numbers, key
 * table and inline markup; the window tests open it through HelpWindowOpener and find the widgets
 * by object name. The fixture sets the language before the test body, because both the document
 * and the window take their texts from it. Sections and items are addressed by position, so adding
 * or moving one in the guide means changing the indices here.
 */
#include "Screenshots.h"

#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimMainLoop.h"
#include "ui/HelpContent.h"
#include "ui/HelpView.h"
#include "ui/HelpWindow.h"
#include "ui/InlineMarkdown.h"
#include "ui/KeyTable.h"
#include "util/Lang.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <set>

using namespace tessiro;

namespace {

using Kind = HelpItem::Kind;

// The parameter is the language: true for Polish, false for English.
class Help : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Lang::setPolishForTesting(GetParam()); }
    // The language is global, so it is put back for tests outside this fixture, such as the inline
    // markup test.
    void TearDown() override { Lang::setPolishForTesting(false); }
    bool polish() const { return GetParam(); }

    // The result points into `doc`, so the caller must keep the document in a variable. An unknown
    // title throws, which GoogleTest reports as a failure of that test.
    static const HelpSection& section(const HelpDoc& doc, const std::string& title) {
        for (const HelpSection& s : doc.sections)
            if (s.title == title) return s;
        throw std::runtime_error("no section " + title);
    }
    const char* pick(const char* english, const char* polish) const {
        return GetParam() ? polish : english;
    }
    // The second round handles events that the first one posted, such as layout requests.
    static void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The loop keeps to the clock, so the clock must be declared first. The openers are locals of
    // the tests and are destroyed before these members.
    SimClock clock;
    SimMainLoop loop{clock};
    SimDesktop desktop;
};

std::string languageName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Polish" : "English";
}

} // namespace

TEST_P(Help, theDocumentHasItsNineSectionsWithTheirKindsOfItems) {
    HelpDoc doc = HelpContent::doc();
    EXPECT_EQ(doc.title, "Orlo Tessiro");
    const std::vector<std::pair<std::string, std::string>> titles = {
        {"Getting started", "Jak zacząć"},
        {"In each row", "W każdym wierszu"},
        {"EXT IN – external instrument", "EXT IN – instrument zewnętrzny"},
        {"Several keyboards, several instruments", "Kilka klawiatur, kilka instrumentów"},
        {"Tempo and transport", "Tempo i transport"},
        {"Recording – a sketchbook", "Nagrywanie – szkicownik"},
        {"Setups", "Zestawy"},
        {"Playing from the computer keyboard", "Granie z klawiatury komputera"},
        {"Good to know", "Dobrze wiedzieć"},
    };
    // s step, b bullet, n note, k keys
    const std::vector<std::string> kinds = {"ssssss",    "bbbbb", "nsssn", "bbb",  "nsssbbb",
                                            "nsbbbbbbb", "bbbb",  "nk",    "bbbbb"};
    // An assertion that stops the test, because the loop below indexes the sections by the length
    // of this list.
    ASSERT_EQ(doc.sections.size(), titles.size());
    std::set<std::string> ids;
    for (size_t i = 0; i < titles.size(); ++i) {
        const HelpSection& s = doc.sections[i];
        EXPECT_EQ(s.title, polish() ? titles[i].second : titles[i].first);
        std::string shape;
        // Turns each item into one letter, with the kind's numeric value as the index, so a
        // section of a note, three steps and three bullets reads "nsssbbb". The letters must stay
        // in the order of the enum.
        for (const HelpItem& item : s.items)
            shape += "sbnk"[int(item.kind)];
        EXPECT_EQ(shape, kinds[i]) << s.title;
        ids.insert(s.id);
        EXPECT_EQ(s.id.size(), 36u);
    }
    // A set drops duplicates, so equal sizes mean that no two sections share an id.
    EXPECT_EQ(ids.size(), doc.sections.size());
    EXPECT_NE(HelpContent::doc().sections[0].id, doc.sections[0].id); // fresh on every build
}

TEST_P(Help, stepNumbersRestartInEverySectionAndSkipOtherItems) {
    HelpDoc doc = HelpContent::doc();
    // Only steps are numbered and other items get 0, so "nsssbbb" gives 0, 1, 2, 3, 0, 0, 0. The
    // guide's first section has six steps in a row and runs from 1 to 6.
    EXPECT_EQ(stepNumbers(section(doc, pick("Tempo and transport", "Tempo i transport")).items),
              (std::vector<int>{0, 1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(stepNumbers(
                  section(doc, pick("Recording – a sketchbook", "Nagrywanie – szkicownik")).items),
              (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stepNumbers(section(doc, pick("EXT IN – external instrument",
                                            "EXT IN – instrument zewnętrzny"))
                              .items),
              (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(stepNumbers(doc.sections[0].items), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_P(Help, theKeyTableSplitsKeysIntoCapsAndFaintSeparators) {
    HelpDoc doc = HelpContent::doc();
    // The eighth section has the shape "nk": a note, then the key table.
    const HelpItem& keys = doc.sections[7].items[1];
    ASSERT_EQ(keys.kind, Kind::keys);
    ASSERT_EQ(keys.rows.size(), 7u);
    // White keys from C up to the F an octave higher: seven for the first octave and then C, D, E
    // and F make 11, one cap each.
    EXPECT_EQ(keyTokens(keys.rows[0].keys).size(), 11u);
    for (const KeyToken& t : keyTokens(keys.rows[0].keys))
        EXPECT_FALSE(t.separator) << t.text;
    EXPECT_EQ(keyTokens(keys.rows[2].keys),
              (std::vector<KeyToken>{{"Z", false}, {"/", true}, {"X", false}}));
    EXPECT_EQ(keyTokens(keys.rows[5].keys),
              (std::vector<KeyToken>{{"1", false}, {"…", true}, {"8", false}}));
    EXPECT_EQ(keyTokens(keys.rows[6].keys),
              (std::vector<KeyToken>{{pick("Space", "Spacja"), false}}));
    EXPECT_EQ(keys.rows[6].action, pick("start / stop", "uruchom / zatrzymaj"));
    EXPECT_EQ(keys.rows[0].action, pick("white keys – C up to F an octave higher",
                                        "białe klawisze – od C do F oktawę wyżej"));
    // Spaces divide tokens but yield none themselves, however many there are.
    EXPECT_EQ(keyTokens("  C  –  D "),
              (std::vector<KeyToken>{{"C", false}, {"–", true}, {"D", false}}));
}

TEST_P(Help, everyTextIsWellFormedAndSpeaksOfLinuxNotOfAnotherPlatform) {
    HelpDoc doc = HelpContent::doc();
    std::vector<std::string> texts = {doc.lead};
    for (const HelpSection& s : doc.sections) {
        texts.push_back(s.title);
        for (const HelpItem& item : s.items) {
            // The words of a key table are in the actions of its rows, which are collected below
            // instead.
            if (item.kind != Kind::keys) texts.push_back(item.text);
            for (const HelpKeyRow& row : item.rows)
                texts.push_back(row.action);
        }
    }
    for (const std::string& text : texts) {
        // The parser gives no result for markup that does not close, so a stray asterisk in either
        // language fails here.
        EXPECT_TRUE(parseInline(text)) << text;
        for (const char* word : {"Audio Unit", "Finder", "Intel", "macOS", "⌘"})
            EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
    EXPECT_NE(doc.lead.find("LV2"), std::string::npos);
    const HelpSection& recording = doc.sections[5];
    // Item 1 is the section's single step and item 7 one of its bullets; the asterisks are part of
    // the searched text, so the emphasis is checked too.
    EXPECT_NE(recording.items[1].text.find("**Ctrl+R**"), std::string::npos);
    EXPECT_NE(
        recording.items[7].text.find(pick("*Show in file manager*", "*Pokaż w menedżerze plików*")),
        std::string::npos);
}

TEST(InlineMarkdown, boldAndItalicRunsAndMalformedTextAsTyped) {
    using Runs = std::vector<InlineRun>;
    EXPECT_EQ(parseInline("**×** at the end"),
              (Runs{{"×", true, false}, {" at the end", false, false}}));
    EXPECT_EQ(parseInline("*Omni* (all)"), (Runs{{"Omni", false, true}, {" (all)", false, false}}));
    EXPECT_EQ(parseInline("no markup  here\nat all"),
              (Runs{{"no markup  here\nat all", false, false}}));
    // Emphasis nests: the inner asterisks add italic to the bold already in force, giving three
    // runs with only the middle one both bold and italic.
    EXPECT_EQ(parseInline("**bold *both* bold**"),
              (Runs{{"bold ", true, false}, {"both", true, true}, {" bold", true, false}}));
    EXPECT_FALSE(parseInline("a **b"));
    EXPECT_FALSE(parseInline("5 * 3"));

    // Typed angle brackets and ampersands are escaped, so the only tags in the result are those
    // made from the asterisks and the surrounding span.
    EXPECT_EQ(md("**×** <b>&"),
              "<span style=\"white-space: pre-wrap;\"><b>×</b> &lt;b&gt;&amp;</span>");
    // This text does not parse, so the asterisk stays as typed, yet escaping and the change of a
    // newline into a break still apply.
    EXPECT_EQ(md("5 * 3\n<i>"), "<span style=\"white-space: pre-wrap;\">5 * 3<br>&lt;i&gt;</span>");
}

TEST_P(Help, theWindowShowsTheGuideAndOpensOnlyOnce) {
    HelpWindowOpener opener(loop, desktop);
    opener.open();
    HelpWindow* window = opener.window();
    ASSERT_TRUE(window);
    opener.open();
    EXPECT_EQ(opener.window(), window);
    int helpWindows = 0;
    // The same pointer from the opener would not reveal a second window left on the screen, so the
    // visible ones are counted among all top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "help" && w->isVisible()) ++helpWindows;
    EXPECT_EQ(helpWindows, 1);
    settle();

    EXPECT_EQ(window->windowTitle().toStdString(),
              pick("Orlo Tessiro User Guide", "Instrukcja – Orlo Tessiro"));
    EXPECT_EQ(window->size(), QSize(600, 720));
    EXPECT_EQ(window->minimumSize(), QSize(520, 420));
    auto* eyebrow = window->findChild<QLabel*>("eyebrow");
    ASSERT_TRUE(eyebrow);
    EXPECT_EQ(eyebrow->text().toStdString(), pick("USER GUIDE", "INSTRUKCJA"));

    QStringList titles;
    for (QLabel* l : window->findChildren<QLabel*>("sectionTitle"))
        titles << l->text();
    ASSERT_EQ(titles.size(), 9);
    // The window shows section titles in capitals, while the document holds them in normal case.
    EXPECT_EQ(titles[4].toStdString(), pick("TEMPO AND TRANSPORT", "TEMPO I TRANSPORT"));
    EXPECT_EQ(titles[8].toStdString(), pick("GOOD TO KNOW", "DOBRZE WIEDZIEĆ"));

    auto sections = window->findChildren<QWidget*>("helpSection");
    ASSERT_EQ(sections.size(), 9);
    QStringList tempoMarkers;
    for (QLabel* l : sections[4]->findChildren<QLabel*>("stepMarker"))
        tempoMarkers << l->text();
    // The section has seven items but only its three steps carry a number.
    EXPECT_EQ(tempoMarkers, (QStringList{"1.", "2.", "3."}));
    EXPECT_EQ(sections[5]->findChildren<QLabel*>("stepMarker").size(), 1);
    EXPECT_EQ(sections[1]->findChildren<QLabel*>("bulletMarker").size(), 5);

    auto* table = window->findChild<KeyTable*>();
    ASSERT_TRUE(table);
    QStringList caps;
    for (KeyCap* cap : table->findChildren<KeyCap*>())
        caps << cap->label();
    // One term for each of the seven rows of the table, 26 caps in all. Separators are not caps:
    // "Z / X" adds 2 and "1 … 8" adds 2.
    EXPECT_EQ(caps.size(), 11 + 7 + 2 + 2 + 1 + 2 + 1);
    EXPECT_EQ(caps.last().toStdString(), pick("Space", "Spacja"));

    window->close();
    // `window` must not be used from here on, so the rest asks the opener.
    settle();
    EXPECT_FALSE(opener.window()); // gone once closed
    opener.open();
    EXPECT_TRUE(opener.window());
}

TEST_P(Help, aNarrowWindowWrapsTextsInsteadOfCuttingThem) {
    HelpWindowOpener opener(loop, desktop);
    opener.open();
    HelpWindow* window = opener.window();
    // Smaller than the minimum on purpose: Qt holds the size at 520 by 420, the narrowest the
    // guide can get.
    window->resize(300, 300);
    settle();
    EXPECT_EQ(window->size(), QSize(520, 420));
    auto* lead = window->findChild<QLabel*>("lead");
    ASSERT_TRUE(lead);
    EXPECT_TRUE(lead->wordWrap());
    // Taller than two lines of its font means the lead really was broken into several lines.
    EXPECT_GT(lead->height(), 2 * lead->fontMetrics().lineSpacing());
    EXPECT_LE(lead->geometry().right(), window->view()->viewport()->width());
    // A wrapped label needs a height that depends on its width; with less than that its last lines
    // would be cut.
    for (QLabel* text : window->findChildren<QLabel*>("itemText"))
        EXPECT_GE(text->height(), text->heightForWidth(text->width()))
            << text->text().toStdString();
    // The texts must make the page longer than the view and scroll, not be squeezed into it.
    EXPECT_GT(window->view()->verticalScrollBar()->maximum(), 0);
}

TEST_P(Help, screenshotOfTheHelpWindow) {
    HelpWindowOpener opener(loop, desktop);
    opener.open();
    HelpWindow* window = opener.window();
    settle();
    QString suffix = polish() ? "pl" : "en";
    EXPECT_TRUE(window->grab().save(test::screenshotPath("help-" + suffix + ".png")));
    // The whole page, in window-sized parts.
    QWidget* page = window->view()->widget();
    int part = 0;
    // Each part starts 700 pixels further down and the files count from 1: a page 1500 pixels high
    // gives tops 0, 700 and 1400, hence page1 to page3.
    for (int top = 0; top < page->height(); top += 700, ++part) {
        QString name = QString("help-%1-page%2.png").arg(suffix).arg(part + 1);
        EXPECT_TRUE(page->grab(QRect(0, top, page->width(), 700)).save(test::screenshotPath(name)));
    }
}

// languageName ends the test names in English or Polish instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(BothLanguages, Help, ::testing::Values(false, true), languageName);
