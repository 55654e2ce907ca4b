#include "midi/ActivityFlasher.h"

#include <algorithm>
#include <utility>

namespace tessiro {

namespace {

// Sums of delays round differently from the loop's own clock.
constexpr double dueSlack = 1e-9;

} // namespace

ActivityFlasher::ActivityFlasher(MainLoop& loop, SetLit setLit)
    : loop_(loop), setLit_(std::move(setLit)) {}

ActivityFlasher::~ActivityFlasher() {
    if (pending_) loop_.cancel(pending_);
}

void ActivityFlasher::flash(int index) {
    if (index < 0 || index >= dotCount) return;
    const double now = loop_.now();
    litUntil_[index] = now + litSeconds;
    if (!lit_[index]) {
        lit_[index] = true;
        setLit_(index, true);
    }
    // The task already pending is due no later than this dot: it looks again then.
    if (!pending_) scheduleAt(litUntil_[index]);
}

void ActivityFlasher::putOutDue() {
    pending_ = 0;
    const double now = loop_.now();
    double next = 0;
    bool more = false;
    for (int i = 0; i < dotCount; ++i) {
        if (!lit_[i]) continue;
        if (litUntil_[i] <= now + dueSlack) {
            lit_[i] = false;
            setLit_(i, false);
        } else {
            next = more ? std::min(next, litUntil_[i]) : litUntil_[i];
            more = true;
        }
    }
    if (more) scheduleAt(next);
}

void ActivityFlasher::scheduleAt(double due) {
    pending_ = loop_.postAfter(std::max(0.0, due - loop_.now()), [this] { putOutDue(); });
}

} // namespace tessiro
