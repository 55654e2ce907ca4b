#pragma once

#include "platform/MainLoop.h"
#include "transport/TransportState.h"
#include "util/Signal.h"

#include <functional>
#include <memory>

namespace tessiro {

class PluginInstance;
class Preferences;
class RenderNotifier;

// Tempo and a play/stop transport for plug-ins (SYNC). The host keeps one for its whole life,
// attaches it to the engine while running and connects every new plug-in instance to it. Main
// thread; the state record is advanced on the render thread.
class TransportClock {
public:
    static constexpr int minimumTempo = 40;
    static constexpr int maximumTempo = 300;
    static constexpr double displayInterval = 1.0 / 30.0;

    // Reads "syncEnabled" and "tempo" from the preferences.
    TransportClock(Preferences& preferences, MainLoop& mainLoop);
    // The render thread must have let go of the state (stop(), or the engine gone).
    ~TransportClock();
    TransportClock(const TransportClock&) = delete;
    TransportClock& operator=(const TransportClock&) = delete;

    // --- Observable state: change them through the operations below -----------------------
    Observable<bool> syncEnabled{false};
    Observable<int> tempo{120}; // always within minimumTempo..maximumTempo
    Observable<bool> isPlaying{false};
    Observable<int> bar{1};       // counted from 1
    Observable<int> beatInBar{1}; // 1-4
    // Play/Stop, the position and (with a timebase master) the tempo come from the audio
    // server's transport, as other programs run it; isPlaying and tempo then only show it.
    Observable<bool> followsServerTransport{false};

    // Called after syncEnabled changed; the host restarts itself when running.
    std::function<void()> onSyncChange;

    // Stores the switch; switching off stops playing first.
    void setSyncEnabled(bool on);
    // Clamped to the tempo range; plug-ins get it at the next cycle, playing or not.
    void setTempo(int value);
    // Only with SYNC on, attached and not yet playing: starts from the beginning of bar 1.
    void play();
    // Freezes the position.
    void stopPlaying();
    // Stored under "followJackTransport"; off by default.
    void setFollowsServerTransport(bool on);

    // Attaches to the engine that has just started, at its sample rate (48000 when unknown).
    void start(RenderNotifier& output, double sampleRate);
    // Detaches (after the engine stopped); the display goes back to bar 1, beat 1.
    void stop();
    bool isAttached() const { return output_ != nullptr; }

    // Every new plug-in instance, before its saved state: follows the transport while SYNC is
    // on. Switching SYNC restarts the host, which creates new instances.
    void connect(PluginInstance& instance);

    void showPosition(double beat);

    // The record the render thread advances; its address never changes.
    TransportState& state() { return *state_; }
    const TransportState& state() const { return *state_; }

    static int clampTempo(long long value);

private:
    void tick();
    void startTimer();
    void stopTimer();

    Preferences& preferences_;
    MainLoop& mainLoop_;
    std::unique_ptr<TransportState> state_ = std::make_unique<TransportState>();
    RenderNotifier* output_ = nullptr; // set only while the observer is installed
    TaskId timer_ = 0;
};

} // namespace tessiro
