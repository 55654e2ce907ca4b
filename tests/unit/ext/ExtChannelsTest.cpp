/*
 * Checks the choices offered for a channel count, their labels and identities, and the text of an
 * error in English and Polish.
 */
#include "ext/ExtChannels.h"
#include "ext/ExtError.h"
#include "ext/ExtTexts.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

using namespace tessiro;

namespace {

std::vector<std::string> labels(const std::vector<ExtChannels>& options) {
    std::vector<std::string> out;
    for (const auto& o : options)
        out.push_back(o.label());
    return out;
}

} // namespace

TEST(ExtChannels, optionsArePairsThenMonoChannels) {
    using L = std::vector<std::string>;
    // A count of 0 gives the same single choice as 1, so the list is not empty.
    EXPECT_EQ(labels(ExtChannels::options(0)), (L{"Mono 1"}));
    EXPECT_EQ(labels(ExtChannels::options(1)), (L{"Mono 1"}));
    EXPECT_EQ(labels(ExtChannels::options(2)), (L{"Stereo 1–2", "Mono 1", "Mono 2"}));
    EXPECT_EQ(labels(ExtChannels::options(3)), (L{"Stereo 1–2", "Mono 1", "Mono 2", "Mono 3"}));
    EXPECT_EQ(labels(ExtChannels::options(4)),
              (L{"Stereo 1–2", "Stereo 3–4", "Mono 1", "Mono 2", "Mono 3", "Mono 4"}));
}

TEST(ExtChannels, labelAndIdentityNameTheChannelsFromOne) {
    // The number counts from zero: 2 is labelled 3, or 3–4 as a pair, while an identity keeps the
    // number as it is.
    EXPECT_EQ((ExtChannels{2, true}).label(), "Stereo 3–4");
    EXPECT_EQ((ExtChannels{2, false}).label(), "Mono 3");
    EXPECT_EQ((ExtChannels{0, true}).identity(), "0-true");
    EXPECT_EQ((ExtChannels{3, false}).identity(), "3-false");
}

TEST(ExtError, describesTheStepAndTheStatusInBothLanguages) {
    ExtError error{extSteps::creatingInput, -50};
    Lang::setPolishForTesting(false);
    EXPECT_EQ(error.description(), "Creating input (code -50)");
    Lang::setPolishForTesting(true);
    EXPECT_EQ(error.description(), "Tworzenie wejścia (kod -50)");
    // The language is shared state, so it goes back to English for the tests that follow.
    Lang::setPolishForTesting(false);
}
