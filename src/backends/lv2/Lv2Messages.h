#pragma once

#include "backends/lv2/AtomSequence.h"
#include "util/SpscQueue.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tessiro {

// Atom messages between the main thread and one instance: what editors send goes into the
// plug-in's control input at the start of a cycle; what the plug-in writes to its atom
// outputs comes back out. Neither side ever waits for the other.
class Lv2Messages {
public:
    // The largest atom carried, header included; larger ones are dropped.
    static constexpr std::uint32_t maxAtomBytes = 4096;

    struct Message {
        Message() = default;
        Message(std::uint32_t portIndex, const LV2_Atom& atom, std::uint32_t atFrame = 0);
        std::uint32_t port = 0;  // the plug-in's port index
        std::uint32_t frame = 0; // where in the cycle the plug-in wrote it
        std::uint32_t bytes = 0; // of the atom, header included
        alignas(8) std::array<std::uint8_t, maxAtomBytes> data{};
        const LV2_Atom& atom() const { return *reinterpret_cast<const LV2_Atom*>(data.data()); }
    };

    // How well an atom input suits editors' messages: the one designated lv2:control (2), one
    // that takes patch messages (1), any other (0). Under the world's lock.
    static int inputRank(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port);

    // While the instance is being connected.
    void setInput(std::uint32_t port, AtomSequence& sequence) {
        inputPort_ = port;
        input_ = &sequence;
    }
    void addOutput(std::uint32_t port, AtomSequence& sequence, LV2_URID sequenceType) {
        outputs_.push_back({port, &sequence, sequenceType});
    }
    bool hasInput() const { return input_ != nullptr; }
    std::uint32_t inputPort() const { return inputPort_; }

    // Main thread (one thread at a time). False when the plug-in takes no messages, the atom
    // is too large, or too many wait already.
    bool send(const LV2_Atom& atom);
    // Render thread: never blocks or allocates. Writes the waiting messages at frame 0 of the
    // control input, after it was cleared for the cycle.
    void deliver() noexcept {
        if (input_ && !toPlugin_.empty()) deliverWaiting();
    }
    // Render thread: never blocks or allocates. Keeps what the plug-in wrote to its outputs
    // in the last run; what does not fit in the queue is dropped.
    void collect() noexcept {
        if (!outputs_.empty()) collectOutputs();
    }
    // Main thread: the next message from the plug-in; false when none waits.
    bool take(Message& message) { return fromPlugin_.try_dequeue(message); }

private:
    void deliverWaiting() noexcept;
    void collectOutputs() noexcept;

    struct Output {
        std::uint32_t port;
        AtomSequence* sequence;
        LV2_URID sequenceType;
    };
    std::uint32_t inputPort_ = 0;
    AtomSequence* input_ = nullptr;
    std::vector<Output> outputs_;
    PolledSpscQueue<Message> toPlugin_{32};
    SpscQueue<Message> fromPlugin_{64};
};

} // namespace tessiro
