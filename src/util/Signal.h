#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessiro {

// Main thread only. Disconnects when destroyed.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            disconnect_ = std::exchange(other.disconnect_, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }
    void reset() {
        if (disconnect_) std::exchange(disconnect_, {})();
    }

private:
    std::function<void()> disconnect_;
};

// A list of listeners; main thread only. Listeners may disconnect themselves while called.
template <class... Args> class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    [[nodiscard]] Connection connect(Slot slot) const {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        entries_->push_back(entry);
        std::weak_ptr<Entries> list = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([list, weakEntry] {
            auto entries = list.lock();
            auto target = weakEntry.lock();
            if (!entries || !target) return;
            target->live = false;
            std::erase(*entries, target);
        });
    }

    void emit(const Args&... args) const {
        // Copy so that a listener may connect or disconnect others while we walk the list.
        auto snapshot = *entries_;
        for (auto& entry : snapshot) {
            if (entry->live) entry->slot(args...);
        }
    }

private:
    struct Entry {
        Slot slot;
        bool live;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

// A value the UI shows; listeners hear of real changes only.
template <class T> class Observable {
public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Returns true when the value changed (and listeners were told).
    bool set(T value) {
        if (value_ == value) return false;
        value_ = std::move(value);
        changed.emit(value_);
        return true;
    }

    // Sets and tells the listeners even when the value compares equal: for records that compare
    // by identity alone while other fields changed.
    void replace(T value) {
        value_ = std::move(value);
        changed.emit(value_);
    }

    [[nodiscard]] Connection observe(typename Signal<T>::Slot slot) const {
        return changed.connect(std::move(slot));
    }

    Signal<T> changed;

private:
    T value_{};
};

} // namespace tessiro
