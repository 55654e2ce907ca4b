#pragma once

#include <QTimer>

#include <functional>
#include <vector>

class QObject;

namespace tessiro {

// Paces what readouts tell screen readers: the first news goes out at once, any that come
// within the next interval go out together when it ends, from one timer for all readouts,
// so that eight meters wake the main loop a few times a second, not eight times that.
// Main thread.
class ReadoutPacer {
public:
    static constexpr int intervalMs = 250;
    static ReadoutPacer& instance();

    // Calls tell() now or at the end of the running interval; a later call for the same owner
    // replaces the one still waiting.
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
    QTimer timer_;
};

} // namespace tessiro
