/*
 * Counts heap allocations while an instance renders, since an allocation can stall the audio
 * thread. Setup, buffers and editor calls stay outside the AllocationGuard, so the count covers
 * MIDI delivery and rendering. One test checks that the counter itself notices allocations, as a
 * count of zero would otherwise prove nothing. Where allocations cannot be counted, the tests are
 * skipped.
 */
#include "integration/lv2/Lv2TestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace tessiro;
using namespace tessiro::test;

TEST(Lv2Realtime, renderingAndDeliveringMidiNeverAllocate) {
    if (!AllocationGuard::countsMalloc()) GTEST_SKIP() << "allocations are not counted here";
    for (const char* uri : {testSynthUri, ePianoUri, workerProbeUri, multiOutUri}) {
        SCOPED_TRACE(uri);
        auto instance = createInstance(uri);
        ASSERT_TRUE(instance);
        // Control changes, long cycles split in pieces and worker responses all on the way.
        instance->setControlValue("level", 0.7f);
        std::vector<float> left(5000), right(5000);
        const std::uint8_t bend[] = {0xE0, 0x00, 0x50};
        // Starts after the instance and the buffers exist, because their allocations are allowed.
        AllocationGuard scope;
        for (int cycle = 0; cycle < 200; ++cycle) {
            const int note = 48 + cycle % 24;
            noteOn(*instance, note, 100, 17);
            instance->receiveMidi(3, bend, sizeof bend);
            // Events are queued at frames 17, 3 and 9, so putting them in time order is covered
            // too. At cycle 5, for example, note 53 starts and note 49 from cycle 1 ends.
            if (cycle > 4) noteOff(*instance, note - 4, 9);
            instance->render(cycle % 50 == 0 ? 5000 : 64, left.data(), right.data());
        }
        EXPECT_EQ(scope.mallocCount(), 0u);
    }
}

TEST(Lv2Realtime, theAllocationCounterSeesAllocations) {
    if (!AllocationGuard::countsMalloc()) GTEST_SKIP() << "allocations are not counted here";
    AllocationGuard scope;
    auto* kept = new int(5);
    delete kept;
    void* raw = std::malloc(16);
    std::free(raw);
    // One for new and one for malloc; freeing is not counted.
    EXPECT_EQ(scope.mallocCount(), 2u);
}

TEST(Lv2Realtime, atomMessagesToAndFromThePluginNeverAllocate) {
    if (!AllocationGuard::countsMalloc()) GTEST_SKIP() << "allocations are not counted here";
    auto instance = createInstance(samplerUri);
    ASSERT_TRUE(instance);
    PluginEditor* editor = instance->editor(); // asks the plug-in for its file
    std::vector<float> left(5000), right(5000);
    for (int round = 0; round < 20; ++round) {
        // A file it cannot read: it answers at once and keeps rendering.
        ASSERT_TRUE(
            editor->setFileParameter(samplerFileUri, "/nonexistent/" + std::to_string(round)));
        // Opened after the request was sent, since building the path and sending it from the
        // editor may allocate. What is counted is the message's way into the plug-in and the
        // answer's way out.
        AllocationGuard scope;
        for (int cycle = 0; cycle < 10; ++cycle) {
            noteOn(*instance, 60, 100, 3);
            instance->render(cycle == 5 ? 5000 : 128, left.data(), right.data());
        }
        EXPECT_EQ(scope.mallocCount(), 0u);
        // The editor takes in the answers outside the guarded part.
        editor->update();
    }
}
