#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tessiro {

// Wraps work handed to the platform (timers, posts, completions) so that it does nothing
// once its owner is gone. Main thread.
class Lifetime {
public:
    template <class F> std::function<void()> weakly(F f) const {
        std::weak_ptr<int> life = life_;
        return [life, f = std::move(f)]() mutable {
            if (life.lock()) f();
        };
    }
    // For callbacks that check for themselves: lock() it before touching the owner.
    std::weak_ptr<int> token() const { return life_; }

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace tessiro
