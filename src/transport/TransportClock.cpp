/*
 * Runs the main-thread side of a transport whose position is advanced on the render thread. The
 * two sides meet in one record of atomics: commands and the requested tempo go out through it,
 * while beat, playing and current tempo come back. A repeating timer copies those results into the
 * observables for display. In its own mode the timer runs only during play; when following the
 * server it runs for as long as the clock is attached.
 */
#include "transport/TransportClock.h"

#include "platform/PluginHost.h"
#include "platform/Preferences.h"
#include "platform/Transport.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessiro {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
constexpr const char* syncKey = "syncEnabled";
constexpr const char* tempoKey = "tempo";
constexpr const char* followKey = "followJackTransport";
} // namespace

TransportClock::TransportClock(Preferences& preferences, MainLoop& mainLoop)
    : preferences_(preferences), mainLoop_(mainLoop) {
    // The setters store a preference only on a change from the default, and onSyncChange is still
    // empty here, so loading notifies nobody.
    setSyncEnabled(preferences_.boolean(syncKey));
    if (preferences_.contains(tempoKey)) tempo.set(clampTempo(preferences_.integer(tempoKey)));
    state_->requestedTempo.store(tempo.get(), relaxed);
    state_->tempo.store(tempo.get(), relaxed);
    setFollowsServerTransport(preferences_.boolean(followKey));
}

TransportClock::~TransportClock() {
    // The timer's callback captures this, so it must not outlive the clock.
    stopTimer();
}

int TransportClock::clampTempo(long long value) {
    return int(std::clamp<long long>(value, minimumTempo, maximumTempo));
}

void TransportClock::setSyncEnabled(bool on) {
    if (!syncEnabled.set(on)) return;
    preferences_.setBool(syncKey, on);
    // Playing ends before the callback, which may restart the host.
    if (!on) stopPlaying();
    if (onSyncChange) onSyncChange();
}

void TransportClock::setTempo(int value) {
    if (followsServerTransport.get()) return;
    int clamped = clampTempo(value);
    if (!tempo.set(clamped)) return;
    preferences_.setInt(tempoKey, clamped);
    state_->requestedTempo.store(clamped, relaxed);
}

void TransportClock::play() {
    if (!syncEnabled.get() || !output_ || isPlaying.get() || followsServerTransport.get()) return;
    // A counter, not a flag: play and stop each add one, and tick compares it with seenCommand.
    // After a step from 4 to 5, the display stays at bar 1, beat 1 until the render thread reports
    // 5.
    state_->command.fetch_add(1, relaxed);
    isPlaying.set(true);
    showPosition(0);
    startTimer();
}

void TransportClock::tick() {
    if (followsServerTransport.get()) {
        isPlaying.set(state_->playing.load(relaxed));
        // Rounded, then clamped: 128.6 shows as 129 and 20 as 40. The preference is not touched,
        // so the user's own tempo survives following.
        tempo.set(clampTempo(std::llround(state_->tempo.load(relaxed))));
        showPosition(state_->beat.load(relaxed));
        return;
    }
    // Until the render thread has taken Play over, its beat is the stale stopped position.
    if (state_->seenCommand.load(relaxed) == state_->command.load(relaxed)) {
        showPosition(state_->beat.load(relaxed));
    }
}

void TransportClock::stopPlaying() {
    if (!isPlaying.get()) return;
    // While following, the server's transport plays on; only the mirror stops.
    if (!followsServerTransport.get()) state_->command.fetch_add(1, relaxed);
    isPlaying.set(false);
    if (!followsServerTransport.get()) stopTimer();
}

void TransportClock::setFollowsServerTransport(bool on) {
    if (on == followsServerTransport.get()) return;
    // Our own transport stops first, so that it is found stopped when following ends.
    if (on) stopPlaying();
    followsServerTransport.set(on);
    // Stored only while on, so a preference file that never used it stays as it was.
    if (on)
        preferences_.setBool(followKey, true);
    else if (preferences_.contains(followKey))
        preferences_.remove(followKey);
    if (on) {
        state_->followServer.store(true, relaxed);
        // When not yet attached, start() launches the timer instead.
        if (output_) startTimer();
    } else {
        state_->followServer.store(false, relaxed);
        stopTimer();
        // The render thread takes the commands' (stopped) transport back at its next cycle.
        isPlaying.set(false);
        // setTempo is ignored while following, so requestedTempo still holds the value from before
        // and replaces the mirrored one.
        tempo.set(clampTempo(std::llround(state_->requestedTempo.load(relaxed))));
    }
}

void TransportClock::startTimer() {
    // Zero means no timer, so repeated calls keep the running one.
    if (!timer_) timer_ = mainLoop_.startTimer(displayInterval, [this] { tick(); });
}

void TransportClock::stopTimer() {
    if (timer_) mainLoop_.cancel(timer_);
    timer_ = 0;
}

void TransportClock::start(RenderNotifier& output, double sampleRate) {
    stopPlaying();
    if (output_) output_->removeRenderObserver(*state_);
    output_ = nullptr;
    showPosition(0);

    // The observer is out: the render thread cannot see the record half reset.
    TransportState& s = *state_;
    // Marks earlier commands as taken, so the counters agree when the observer goes back in.
    s.seenCommand.store(s.command.load(relaxed), relaxed);
    s.playing.store(false, relaxed);
    s.changed.store(false, relaxed);
    s.beat.store(0, relaxed);
    s.samples.store(0, relaxed);
    s.beatAdvance.store(0, relaxed);
    s.sampleAdvance.store(0, relaxed);
    s.sampleRate.store(sampleRate > 0 ? sampleRate : 48000.0, relaxed);

    // On failure output_ stays null, so play() does nothing and isAttached() is false.
    if (int status = output.addRenderObserver(s); status != 0) {
        diagnostic("Zegar transportu nie działa, błąd " + std::to_string(status));
        return;
    }
    output_ = &output;
    if (followsServerTransport.get()) startTimer();
}

void TransportClock::stop() {
    stopPlaying();
    // Needed as well as stopPlaying, which leaves the timer running while following and returns
    // early when nothing plays.
    stopTimer();
    if (output_) output_->removeRenderObserver(*state_);
    output_ = nullptr;
    showPosition(0);
}

void TransportClock::connect(PluginInstance& instance) {
    if (!syncEnabled.get()) return;
    instance.connectTransport(*state_);
}

void TransportClock::showPosition(double beat) {
    // Beats count from zero, four to a bar: 5.7 becomes 5, shown as bar 2, beat 2. A negative beat
    // shows as bar 1, beat 1.
    auto whole = static_cast<long long>(std::floor(std::max(beat, 0.0)));
    bar.set(int(whole / 4 + 1));
    beatInBar.set(int(whole % 4 + 1));
}

} // namespace tessiro
