/*
 * Four locale settings are reduced to one answer, Polish or not, and texts then read that answer
 * from a switch shared by the whole process.
 */
#include "util/Lang.h"

#include <gtest/gtest.h>

using tessiro::Lang;

TEST(Lang, theFirstPreferredLanguageDecides) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        bool polish;
    };
    // Settings are tried from left to right and the first real language settles it, so en_GB:pl is
    // not Polish despite the later pl. Null, empty and C are passed over, which is why C followed
    // by pl_PL gives Polish.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, "pl_PL.UTF-8", true},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", false},
        {"pl:en", nullptr, nullptr, "en_US.UTF-8", true},
        {"en_GB:pl", nullptr, nullptr, "pl_PL.UTF-8", false},
        {"", "pl_PL.UTF-8", nullptr, "en_US.UTF-8", true},
        {nullptr, "C", "pl_PL", "en_US", true},
        {nullptr, nullptr, "en_US", "pl_PL", false},
        {"C:pl", nullptr, nullptr, nullptr, true},
        {nullptr, "POSIX", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lang::decidePolish(c.language, c.lcAll, c.lcMessages, c.lang), c.polish)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Lang, textsFollowTheDecision) {
    // Built before either switch, so str() has to choose its language when called, not at
    // construction.
    tessiro::Text stopped{"Stopped", "Zatrzymano"};
    Lang::setPolishForTesting(true);
    EXPECT_EQ(stopped.str(), "Zatrzymano");
    Lang::setPolishForTesting(false);
    EXPECT_EQ(stopped.str(), "Stopped");
}
