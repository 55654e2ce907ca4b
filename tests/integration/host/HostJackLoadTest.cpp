#include "backends/lv2/Lv2Instance.h"
#include "backends/posix/PosixProcessInfo.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

// The test synth on a server of the test's own, which its overruns may upset.
class HostJackLoad : public HostJackFixture {
protected:
    HostJackLoad() : HostJackFixture(Server::own) {
        plugins = &sharedHost();
        process = &processInfo;
    }

    Lv2Instance* synthIn(int slot) {
        return dynamic_cast<Lv2Instance*>(host->slot(slot).unit().get());
    }

    PosixProcessInfo processInfo;
};

} // namespace

TEST_F(HostJackLoad, aPlugInBusyForMostOfEachCycleShowsInTheDspFigureAndOverrunsAsDropouts) {
    auto& h = make(); // on the server's own device
    h.slot(0).setPluginID(idOfUri(testSynthUri));
    ASSERT_TRUE(startAndLoad());
    Lv2Instance* synth = synthIn(0);
    ASSERT_NE(synth, nullptr);
    LoadMonitor& load = h.load();
    ASSERT_TRUE(load.isActive.get());
    EXPECT_TRUE(loop().waitUntil([&] { return load.ramBytes.get() > 10000000; }))
        << "the resident set of a process with Qt-free plug-ins loaded is many megabytes";

    // The figure is the worst cycle of each quarter second: a busy machine only raises it.
    ASSERT_TRUE(synth->setControlValue("burn", 0.75f));
    EXPECT_TRUE(loop().waitUntil([&] { return load.dsp.get() >= 0.7; }));
    EXPECT_TRUE(loop().waitUntil([&] { return load.cpu.get() > 0; }, 5));
    ASSERT_TRUE(synth->setControlValue("burn", 0.95f));
    EXPECT_TRUE(loop().waitUntil([&] { return load.dsp.get() >= 0.9; }));
    ASSERT_TRUE(synth->setControlValue("burn", 0.0f));
    EXPECT_TRUE(loop().waitUntil([&] { return load.dsp.get() < 0.5; }));

    // Cycles longer than their period: the server reports xruns.
    ASSERT_TRUE(synth->setControlValue("burn", 1.5f));
    EXPECT_TRUE(loop().waitUntil([&] { return load.dropouts.get() > 0; }));
    EXPECT_GT(load.dsp.get(), 1.0) << "more than the whole cycle";
    ASSERT_TRUE(synth->setControlValue("burn", 0.0f));
    load.resetDropouts();
    EXPECT_EQ(load.dropouts.get(), 0);

    h.stop();
    EXPECT_FALSE(load.isActive.get());
}
