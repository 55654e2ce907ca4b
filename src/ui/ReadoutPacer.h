#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <vector>

class QObject;

namespace tessiro {

// Paces what readouts tell screen readers: the first news goes out as soon as its caller is
// done; any that come within the next interval wait, and go out together with the first news
// after it ends, or from one timer a little later when no news comes then. The meters bring
// news with every tick, so their readouts go out with a tick instead of waking the main loop
// on their own.
// Main thread.
class ReadoutPacer {
public:
    static constexpr int intervalMs = 250;
    // Longer than the meters take between two ticks.
    static constexpr int graceMs = 100;
    static ReadoutPacer& instance();

    // Calls tell() soon or once the running interval has ended; a later call for the same
    // owner replaces the one still waiting.
    void schedule(const QObject* owner, std::function<void()> tell);
    void cancel(const QObject* owner);

private:
    ReadoutPacer();
    void tellWaiting();

    struct Waiting {
        const QObject* owner;
        std::function<void()> tell;
    };
    std::vector<Waiting> waiting_;
    QElapsedTimer sinceTold_; // invalid until the first news went out
    QTimer late_;
};

} // namespace tessiro
