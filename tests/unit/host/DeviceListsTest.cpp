/*
 * Checks the published lists of output and input devices, the selected output, and how the stored
 * "outputUID" steers that selection. Device 7, "Studio", comes from the fixture; cases add others
 * before make(). Later changes take effect through refreshOutputDevices() or
 * setSelectedOutputID(), and the second also stores the choice and restarts a running engine.
 */
#include "unit/support/HostFixture.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

class DeviceListsTest : public HostFixture {
protected:
    // A count of 0 channels keeps the device off the list for that direction.
    void addDevice(std::uint32_t id, std::string uid, std::string name, int out, int in) {
        SimAudioDevice d;
        d.description = {id, std::move(uid), std::move(name), out, in};
        audio.addDevice(d);
    }
};

} // namespace

TEST_F(DeviceListsTest, devicesAreListedPerDirectionInTheSystemsOrder) {
    addDevice(9, "usb", "USB Box", 4, 2);
    addDevice(3, "mic", "Mic", 0, 1);
    // Has two channels each way, yet must appear in neither list.
    addDevice(4, "CADefaultDeviceAggregate-1", "Aggregate", 2, 2);
    auto& h = make();
    ASSERT_EQ(h.outputDevices.get().size(), 2u);
    EXPECT_EQ(h.outputDevices.get()[0], (OutputDeviceInfo{7, "studio-uid", "Studio"}));
    EXPECT_EQ(h.outputDevices.get()[1], (OutputDeviceInfo{9, "usb", "USB Box"}));
    ASSERT_EQ(h.inputDevices.get().size(), 3u);
    EXPECT_EQ(h.inputDevices.get()[1], (InputDeviceInfo{9, "usb", "USB Box", 2}));
    EXPECT_EQ(h.inputDevices.get()[2], (InputDeviceInfo{3, "mic", "Mic", 1}));

    audio.setDefaultInputDevice(3);
    EXPECT_EQ(h.defaultInputUID(), "mic");
    // Device 4 is not listed, so as the default input it yields no UID.
    audio.setDefaultInputDevice(4);
    EXPECT_FALSE(h.defaultInputUID());
}

TEST_F(DeviceListsTest, anUnpluggedRememberedDeviceIsReplacedByTheDefaultAndForgotten) {
    // No device has this UID, so the host falls back to device 7 and overwrites the stored value.
    prefs.setString("outputUID", "gone");
    auto& h = make();
    EXPECT_EQ(h.selectedOutputID.get(), 7u);
    EXPECT_EQ(prefs.string("outputUID"), "studio-uid");
}

TEST_F(DeviceListsTest, aRefreshSelectsTheRememberedDeviceAgainAndRestartsARunningEngine) {
    addDevice(9, "usb", "USB Box", 2, 0);
    prefs.setString("outputUID", "usb");
    auto& h = make();
    EXPECT_EQ(h.selectedOutputID.get(), 9u);
    h.start();
    EXPECT_EQ(h.statusMessage.get(), "Running – output: USB Box");

    h.setSelectedOutputID(7);
    EXPECT_EQ(h.statusMessage.get(), "Running – output: Studio");
    // One start by hand and one restart for the new output.
    EXPECT_EQ(audio.startCalls, 2);
    EXPECT_EQ(prefs.string("outputUID"), "studio-uid");

    // The choice is stored, so a refresh keeps it; a failing list read changes nothing.
    h.refreshOutputDevices();
    EXPECT_EQ(h.selectedOutputID.get(), 7u);
    audio.deviceListFails = true;
    h.refreshOutputDevices();
    // The failed read keeps the two known devices instead of emptying the list.
    EXPECT_EQ(h.outputDevices.get().size(), 2u);
}

TEST_F(DeviceListsTest, theRememberedDeviceWinsOverAnotherSelection) {
    addDevice(9, "usb", "USB Box", 2, 0);
    auto& h = make();
    EXPECT_EQ(h.selectedOutputID.get(), 7u);
    // Changes the preference without telling the host. The refresh reads it again, and it outranks
    // the current selection of device 7.
    prefs.setString("outputUID", "usb");
    h.refreshOutputDevices();
    EXPECT_EQ(h.selectedOutputID.get(), 9u);
}

TEST_F(DeviceListsTest, selectingTheDeviceAlreadySelectedDoesNothing) {
    auto& h = make();
    h.start();
    // Taken after the start, so that writes made by the start itself do not count.
    int writes = prefs.writes;
    h.setSelectedOutputID(7);
    EXPECT_EQ(prefs.writes, writes);
    EXPECT_EQ(audio.startCalls, 1);
}
