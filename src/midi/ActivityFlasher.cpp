#include "midi/ActivityFlasher.h"

#include <utility>

namespace tessiro {

ActivityFlasher::ActivityFlasher(MainLoop& loop, SetLit setLit)
    : loop_(loop), setLit_(std::move(setLit)) {}

ActivityFlasher::~ActivityFlasher() {
    for (TaskId id : pendingReset_) {
        if (id) loop_.cancel(id);
    }
}

void ActivityFlasher::flash(int index) {
    if (index < 0 || index >= dotCount) return;
    // An earlier flash's reset would put the dot out early, cutting this one short.
    if (TaskId& pending = pendingReset_[index]) loop_.cancel(std::exchange(pending, 0));
    setLit_(index, true);
    pendingReset_[index] = loop_.postAfter(litSeconds, [this, index] {
        pendingReset_[index] = 0;
        setLit_(index, false);
    });
}

} // namespace tessiro
