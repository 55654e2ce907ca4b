#include "midi/MidiRouter.h"

#include "backends/sim/SimClock.h"
#include "unit/midi/RecordingInstrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteList = std::vector<Bytes>;

// Slot 0 played `old` on Omni transposed up an octave; a switch put `fresh` there on
// channel 2, and `old` rings out with the route it had.
class TailRouting : public ::testing::Test {
protected:
    TailRouting() { router.publishRoutes({route(old, 0, {0, 127, 12})}); }

    static MidiRoute route(const std::shared_ptr<RecordingInstrument>& instrument, int channel,
                           KeyZone zone = {}) {
        MidiRoute r;
        r.slot = 0;
        r.channel = channel;
        r.instrument = instrument;
        r.zone = zone;
        return r;
    }

    void switchSlot() {
        auto kept = router.latestRoute(0);
        ASSERT_TRUE(kept);
        router.publishTails({*kept});
        router.publishRoutes({route(fresh, 2)});
    }

    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        now += 1;
        router.forward(status, data1, data2, 0, 0, now, 5000, nullptr);
    }

    SimClock clock{1000.0};
    MidiRouter router{clock};
    std::shared_ptr<RecordingInstrument> old = std::make_shared<RecordingInstrument>();
    std::shared_ptr<RecordingInstrument> fresh = std::make_shared<RecordingInstrument>();
    double now = 1000.0;
};

} // namespace

TEST_F(TailRouting, theTailGetsTheReleasesOfItsKeysAndPedalsAndNoNewNote) {
    send(0x90, 60, 100); // channel 1
    send(0x91, 62, 100); // channel 2, both to the old instrument, an octave up
    send(0xB1, 64, 127); // pedal down
    switchSlot();

    send(0x91, 64, 90);  // a new note: the new instrument alone
    send(0xA1, 62, 40);  // aftertouch on a key the tail sounds
    send(0x81, 62, 0);   // released: the tail, at the pitch it sounded
    send(0x80, 60, 0);   // on channel 1, which the new instrument does not hear
    send(0xB1, 64, 127); // pedal down again: the new instrument's
    send(0xB1, 64, 0);   // pedal up: both
    send(0x81, 64, 0);
    send(0xB1, 123, 0); // all notes off: both

    EXPECT_EQ(old->bytes(), (ByteList{{0x90, 72, 100},
                                      {0x91, 74, 100},
                                      {0xB1, 64, 127},
                                      {0xA1, 74, 40},
                                      {0x81, 74, 0},
                                      {0x80, 72, 0},
                                      {0xB1, 64, 0},
                                      {0xB1, 123, 0}}));
    EXPECT_EQ(
        fresh->bytes(),
        (ByteList{{0x90, 64, 90}, {0xB0, 64, 127}, {0xB0, 64, 0}, {0x80, 64, 0}, {0xB0, 123, 0}}));
}

TEST_F(TailRouting, aKeyStruckAgainAfterTheSwitchIsTheNewInstrumentsAndOnceTheTailIsGoneAllIs) {
    send(0x91, 62, 100);
    send(0x91, 65, 100);
    switchSlot();
    send(0x81, 62, 0);
    send(0x91, 62, 80); // struck again: the new instrument's note now
    send(0x81, 62, 0);
    router.publishTails({}); // the tail ended: a late release goes where notes go today
    send(0x81, 65, 0);

    EXPECT_EQ(old->bytes(), (ByteList{{0x91, 74, 100}, {0x91, 77, 100}, {0x81, 74, 0}}));
    EXPECT_EQ(fresh->bytes(), (ByteList{{0x90, 62, 80}, {0x80, 62, 0}, {0x80, 65, 0}}));
}
