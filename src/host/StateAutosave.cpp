/*
 * Polls the slots on a timer and passes a slot's state to the writer once its changes settle or
 * have waited too long. The loop, the clock and the slot list are held by pointer, so they must
 * outlive the polling.
 */
#include "host/StateAutosave.h"

#include "host/InstrumentSlot.h"
#include "platform/Clock.h"

namespace tessiro {

void StateAutosave::start(MainLoop& loop, const Clock& clock,
                          const std::vector<std::unique_ptr<InstrumentSlot>>& slots,
                          Capture capture, Write write) {
    // Ends an earlier run first, so a second start does not leave two timers.
    stop();
    loop_ = &loop;
    clock_ = &clock;
    slots_ = &slots;
    capture_ = std::move(capture);
    write_ = std::move(write);
    watched_ = {};
    timer_ = loop.startTimer(pollSeconds, [this] { poll(); });
}

void StateAutosave::stop() {
    if (timer_ && loop_) loop_->cancel(timer_);
    timer_ = 0;
}

void StateAutosave::poll() {
    const double now = clock_->uptime();
    for (const auto& s : *slots_) {
        Watched& w = watched_[std::size_t(s->id)];
        if (!s->unit()) {
            w = {};
            continue;
        }
        if (w.loadToken != s->loadToken()) {
            // A new instance starts from the sound it was given, which is what the file holds.
            w = {};
            w.loadToken = s->loadToken();
            w.written = s->savedState();
            w.latest = s->savedState();
        }
        auto state = capture_(*s);
        if (!state) continue;
        if (state != w.latest) {
            w.latest = std::move(state);
            w.changedAt = now;
            if (w.latest != w.written && w.pendingSince < 0) w.pendingSince = now;
        }
        if (w.pendingSince < 0) continue;
        // A single change seen at 100 s is written at 105 s. With changes at every poll from 100 s
        // on, the write comes at 130 s.
        const bool settled = now - w.changedAt >= quietSeconds;
        const bool overdue = now - w.pendingSince >= longestSeconds;
        if (!settled && !overdue) continue;
        // A sound that went back to the written one in the meantime needs no write.
        if (w.latest != w.written) write_(*s, *w.latest);
        w.written = w.latest;
        // While changes go on, the wait starts anew from now, so after 130 s the next forced write
        // is due at 160 s.
        w.pendingSince = overdue && !settled ? now : -1;
    }
}

} // namespace tessiro
