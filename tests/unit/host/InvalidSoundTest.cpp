/*
 * Feeds NaN and infinity from one plug-in into a host where another is playing. The render cycle
 * has to keep the bad samples out of the mix, and the main thread later sets the slot's status and
 * writes the log, so each check of the status comes after loop.advance.
 */
#include "unit/support/HostFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class InvalidSound : public HostFixture {};

} // namespace

TEST_F(InvalidSound, aPluginThatOutputsNanIsSilencedResetAndSaysSoOnceWhileTheOthersPlayOn) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(1).setPluginID(idOf(organ));
    h.slot(1).setChannel(1); // both play what source 1 plays on channel 1
    startAndLoad();
    ASSERT_NE(sineIn(0), nullptr);
    ASSERT_NE(sineIn(1), nullptr);

    audio.runCycle(256, {{0, 1, 0x90, 69, 100}});
    sineIn(0)->setInvalidSample(std::numeric_limits<float>::quiet_NaN());
    audio.runCycle(256);
    float organPeak = 0;
    for (std::size_t i = 0; i < audio.outputLeft().size(); ++i) {
        // A single NaN added to the mix would make the sum NaN as well, so the bad slot has to be
        // silenced before the slots are added up.
        ASSERT_TRUE(std::isfinite(audio.outputLeft()[i])) << i;
        ASSERT_TRUE(std::isfinite(audio.outputRight()[i])) << i;
        organPeak = std::max(organPeak, std::fabs(audio.outputLeft()[i]));
    }
    EXPECT_GT(organPeak, 0.05f); // the organ plays on
    loop.advance(0.2);           // the meter tick sees it
    EXPECT_EQ(h.slot(0).status.get(),
              SlotStatus::failed("Plug-in output invalid sound – silenced and reset"));
    EXPECT_EQ(sineIn(0)->resets(), 1);
    EXPECT_EQ(h.slot(1).status.get(), SlotStatus::running());
    EXPECT_EQ(sineIn(1)->resets(), 0);
    EXPECT_TRUE(logged("Slot 1: wtyczka wydała nieprawidłowy dźwięk (NaN lub nieskończoność), "
                       "wyciszono i wyzerowano"));

    // The status is set once; a plug-in that does it again is silenced and reset again.
    h.slot(0).setStatus(SlotStatus::running());
    sineIn(0)->setInvalidSample(std::numeric_limits<float>::infinity());
    audio.runCycle(256);
    loop.advance(0.2);
    EXPECT_EQ(h.slot(0).status.get(), SlotStatus::running());
    EXPECT_EQ(sineIn(0)->resets(), 2);

    Lang::setPolishForTesting(true);
    h.slot(0).setPluginID(idOf(organ)); // a new instance may tell again
    loop.runPending();
    sineIn(0)->setInvalidSample(std::numeric_limits<float>::quiet_NaN());
    audio.runCycle(256);
    loop.advance(0.2);
    // The setting is shared by the whole test program, so it is turned back at once. The status
    // text was made during the advance above and stays Polish.
    Lang::setPolishForTesting(false);
    EXPECT_EQ(h.slot(0).status.get(),
              SlotStatus::failed("Wtyczka wydała nieprawidłowy dźwięk – wyciszono i wyzerowano"));
}
