/*
 * The steps of an update check run here on literal inputs: whether updating is offered at all, the
 * feed address built from a host, the JSON body decoded, one app's entry picked out, versions
 * compared, and the page address and notes prepared for use. Each step is a separate function, so
 * an entry that decodes has not had its address checked. Refused input gives an empty result or
 * false.
 */
#include "updates/OrloUpdate.h"
#include "updates/OrloRelease.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(OrloUpdate, comparesVersionsPieceByPieceAsNumbers) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // The first differing piece decides, so 1.10 beats 1.9 because 10 is more than 9, and a
    // missing piece counts as zero, so 1.2 equals 1.2.0. An empty piece may not count as zero:
    // 1.0.3 would lose to 1.2, while 1..3 has to win, as 1.3 does. A number too large for 64 bits
    // must not look like an update.
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"2.0b", "1.9", true},
        {"1.0b", "1.0", false},
        {"1.0", "?", true},
        {"?", "1.0", false},
        {"1..3", "1.2", true},
        {"1.2", "1.2", false},
        {"", "", false},
        {"+2", "1", true},
        {"-1", "0", false},
        {"99999999999999999999", "1", false},
        {"0.0.1", "", true},
        {"1.2.3.4.5", "1.2.3.4", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrloUpdate::isNewer(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
}

TEST(OrloUpdate, isAbsentInsideASandbox) {
    // Null and empty both mean not set; either argument alone, once set, switches updating off.
    EXPECT_TRUE(OrloUpdate::decideAvailable(nullptr, nullptr));
    EXPECT_TRUE(OrloUpdate::decideAvailable("", ""));
    EXPECT_FALSE(OrloUpdate::decideAvailable("pl.orlo.tessiro", nullptr));
    EXPECT_FALSE(OrloUpdate::decideAvailable(nullptr, "pl.orlo.Tessiro"));
}

TEST(OrloUpdate, theFeedIsHttpsAtAFixedPathOnAPlainHost) {
    EXPECT_EQ(OrloUpdate::feedURL("releases.example.org"),
              "https://releases.example.org/wersje.json");
    // Passing true switches the scheme to http; without it the result is https.
    EXPECT_EQ(OrloUpdate::feedURL("127.0.0.1:8080", true), "http://127.0.0.1:8080/wersje.json");
    // A slash, question mark or @ would change where the host ends in the finished URL, so such
    // text is refused, not escaped. A port needs digits, and 123456 is above the maximum of 65535.
    for (const char* bad : {"", "evil.example/x", "user@host", "host:", "host:port", "a b",
                            "host?x", "-host", "host:123456"})
        EXPECT_FALSE(OrloUpdate::feedURL(bad)) << bad;
}

TEST(OrloUpdate, onlyHttpsPagesCountAsDownloadAddresses) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://orlo.example/tessiro", true},
        {"HTTPS://orlo.example/tessiro?v=1.4#notes", true},
        {"https://orlo.example:8443", true},
        {"http://orlo.example/tessiro", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"https://", false},
        {"https://good.example@evil.example/", false},
        {"https://orlo.example/a b", false},
        {"https://orlo.example/\n", false},
        {"https://orlo.example\\@evil.example", false},
        {"tessiro.dmg", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrloUpdate::isDownloadAddress(c.url), c.accepted) << c.url;
    // Every character here is acceptable, so the length of 3021 alone causes the refusal.
    EXPECT_FALSE(OrloUpdate::isDownloadAddress("https://orlo.example/" + std::string(3000, 'a')));
}

TEST(ReleaseFeed, decodesEveryEntryAndIgnoresUnknownMembers) {
    auto feed = decodeReleaseFeed(R"({"apps": {
        "tessiro": {"version": "1.4.2", "url": "https://orlo.example/t", "notes_pl": "Nowe",
                    "notes_en": "New", "size": 12},
        "other": {"version": "3.0", "url": "https://orlo.example/o", "notes_en": null}},
        "generated": "today"})");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->apps.size(), 2u);
    EXPECT_EQ(feed->apps.at("tessiro"),
              (OrloReleaseInfo{"1.4.2", "https://orlo.example/t", "Nowe", "New"}));
    // A null note and a missing one both decode to nullopt.
    EXPECT_EQ(feed->apps.at("other"),
              (OrloReleaseInfo{"3.0", "https://orlo.example/o", std::nullopt, std::nullopt}));
}

TEST(ReleaseFeed, aBadFeedIsUnreadableAsAWholeAndNeverThrows) {
    // The brackets balance, but a decoder that recursed once per level could exhaust the stack,
    // which no exception handler would catch.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const char* bodies[] = {
        "",
        "{",
        "not json",
        "[]",
        R"({"apps": []})",
        R"({"apps": {"tessiro": "1.4"}})",
        R"({"version": "1.4", "url": "https://x.example"})",
        // One entry without a url spoils the whole feed, ours included.
        R"({"apps": {"tessiro": {"version": "9", "url": "https://x.example"},
                     "other": {"version": "1"}}})",
        R"({"apps": {"tessiro": {"version": 9, "url": "https://x.example"}}})",
        R"({"apps": {"tessiro": {"version": "9", "url": "https://x.example", "notes_en": 5}}})",
        "{\"apps\": {\"tessiro\": {\"version\": \"9\", \"url\": \"\xff\xfe\"}}}",
    };
    for (const char* body : bodies)
        EXPECT_FALSE(decodeReleaseFeed(body)) << body;
    EXPECT_FALSE(decodeReleaseFeed(deep));
}

TEST(ReleaseFeed, theEntryNeedsThisAppsKeyAndAPlainVersion) {
    // The url is just "u" and the entry is still returned, so releaseEntry leaves the address rule
    // to isDownloadAddress.
    const char* body = R"({"apps": {"tessiro": {"version": "2.0b", "url": "u"}}})";
    ASSERT_TRUE(releaseEntry(body, "tessiro"));
    EXPECT_EQ(releaseEntry(body, "tessiro")->version, "2.0b");
    EXPECT_FALSE(releaseEntry(body, "other"));
    // Inside the raw string \n is a JSON escape, so the decoded version holds a real line break.
    EXPECT_FALSE(releaseEntry(R"({"apps": {"tessiro": {"version": "1.0\nFree gift", "url": "u"}}})",
                              "tessiro"));
    EXPECT_FALSE(releaseEntry(R"({"apps": {"tessiro": {"version": "", "url": "u"}}})", "tessiro"));
    for (const char* plain : {"1.4.2", "2.0b", "1.0-rc1", "1+build"})
        EXPECT_TRUE(isPlainVersionText(plain)) << plain;
    // U+202E reverses the display direction of the text after it. The last entry has only digits
    // and dots, so its size is what refuses it.
    for (const char* odd :
         {"", "1 2", "1.0\u202e", "<b>1</b>", "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"})
        EXPECT_FALSE(isPlainVersionText(odd)) << odd;
}

TEST(ReleaseFeed, notesLoseControlCharactersAndAreCutAtACharacterBoundary) {
    // Line breaks and tabs survive. Only the ESC byte of the colour sequence goes, so [31m stays
    // as ordinary text.
    EXPECT_EQ(displayableNotes("Line\none\ttab\x07\x1b[31m\x7f"), "Line\none\ttab[31m");
    // The limit counts bytes: 3 falls inside the second ą, so the cut moves back to 2 before the
    // ellipsis is added.
    std::string cut = displayableNotes("ąąą", 3); // ą is two bytes
    EXPECT_EQ(cut, "ą…");
    // The ellipsis comes on top of the default limit, giving 2003 bytes.
    EXPECT_EQ(displayableNotes(std::string(5000, 'x')).size(), 2000u + std::string("…").size());
}
