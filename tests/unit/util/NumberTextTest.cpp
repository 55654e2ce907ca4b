/*
 * Decimal text is checked in both languages while the C library's numeric locale is set to Polish,
 * so a formatter that relied on that locale would put commas into the English results.
 */
#include "util/NumberText.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace tessiro;

TEST(NumberText, decimalsFollowTheLanguageAndNeverTheProcessLocale) {
    struct Case {
        double value;
        int decimals;
        const char* english;
        const char* polish;
    };
    // No thousands separator is added. The double nearest to -1.255 lies slightly closer to zero,
    // so two decimals give -1.25, not -1.26.
    const Case cases[] = {
        {4.0, 1, "4.0", "4,0"},        {256 / 48.0, 1, "5.3", "5,3"},
        {-1.255, 2, "-1.25", "-1,25"}, {1234.5, 1, "1234.5", "1234,5"},
        {440.0, 0, "440", "440"},      {0.004, 1, "0.0", "0,0"},
    };
    // A process locale with a decimal comma, where the machine has one, changes nothing.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // Where this locale is not installed, setlocale returns null and changes nothing, so the
    // checks still hold.
    std::setlocale(LC_NUMERIC, "pl_PL.UTF-8");
    for (const Case& c : cases) {
        Lang::setPolishForTesting(false);
        EXPECT_EQ(decimalText(c.value, c.decimals), c.english) << c.value;
        Lang::setPolishForTesting(true);
        EXPECT_EQ(decimalText(c.value, c.decimals), c.polish) << c.value;
    }
    // Language and locale are both process-wide, so they are put back for the tests that follow.
    Lang::setPolishForTesting(false);
    std::setlocale(LC_NUMERIC, before.c_str());
}
