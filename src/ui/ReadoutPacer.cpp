#include "ui/ReadoutPacer.h"

#include <algorithm>
#include <utility>

namespace tessiro {

ReadoutPacer& ReadoutPacer::instance() {
    static auto* pacer = new ReadoutPacer; // never destroyed: its timer outlives no application
    return *pacer;
}

ReadoutPacer::ReadoutPacer() {
    late_.setSingleShot(true);
    QObject::connect(&late_, &QTimer::timeout, [this] {
        if (!waiting_.empty()) tellWaiting();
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
    if (!sinceTold_.isValid() || sinceTold_.elapsed() >= intervalMs) {
        // Once the caller is done: a meter tick brings the news of every meter in turn.
        if (late_.remainingTime() != 0) late_.start(0);
    } else if (!late_.isActive()) {
        late_.start(int(intervalMs + graceMs - sinceTold_.elapsed()));
    }
}

void ReadoutPacer::cancel(const QObject* owner) {
    std::erase_if(waiting_, [owner](const Waiting& w) { return w.owner == owner; });
}

void ReadoutPacer::tellWaiting() {
    late_.stop();
    sinceTold_.start();
    // A readout told here may schedule again: it waits for the next interval.
    std::vector<Waiting> now = std::exchange(waiting_, {});
    for (Waiting& w : now)
        w.tell();
}

} // namespace tessiro
