#include "ui/ReadoutPacer.h"

#include <algorithm>
#include <utility>

namespace tessiro {

ReadoutPacer& ReadoutPacer::instance() {
    static auto* pacer = new ReadoutPacer; // never destroyed: its timer outlives no application
    return *pacer;
}

ReadoutPacer::ReadoutPacer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (waiting_.empty()) return; // a quiet interval: the next news goes out at once
        tellWaiting();
        timer_.start(intervalMs);
    });
}

void ReadoutPacer::schedule(const QObject* owner, std::function<void()> tell) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [owner](const Waiting& w) { return w.owner == owner; });
    if (it != waiting_.end()) {
        it->tell = std::move(tell);
    } else {
        waiting_.push_back({owner, std::move(tell)});
    }
    if (timer_.isActive()) return;
    tellWaiting();
    timer_.start(intervalMs);
}

void ReadoutPacer::cancel(const QObject* owner) {
    std::erase_if(waiting_, [owner](const Waiting& w) { return w.owner == owner; });
}

void ReadoutPacer::tellWaiting() {
    // A readout told here may schedule again: it waits for the next interval.
    std::vector<Waiting> now = std::exchange(waiting_, {});
    for (Waiting& w : now)
        w.tell();
}

} // namespace tessiro
