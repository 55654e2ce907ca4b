#include "midi/DuplicateWindow.h"

#include <algorithm>

namespace tessiro {

// Render thread: never blocks or allocates.
bool DuplicateWindow::admit(std::uint32_t packed, int source, double now) noexcept {
    bool duplicate = false;
    std::size_t kept = 0;
    // Compacting in place keeps the survivors in arrival order even if `now` ever steps back.
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& entry = entries_[i];
        if (now - entry.time > span) continue;
        if (entry.packed == packed && entry.source != source) duplicate = true;
        entries_[kept++] = entry;
    }
    if (kept == capacity) {
        std::move(entries_.begin() + 1, entries_.end(), entries_.begin());
        --kept;
    }
    entries_[kept++] = Entry{packed, source, now};
    count_ = kept;
    return duplicate;
}

} // namespace tessiro
