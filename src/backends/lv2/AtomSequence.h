#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessiro {

// An atom buffer of fixed capacity, allocated once, holding an LV2_Atom_Sequence in frame
// time: a plug-in's atom input, its atom output, or events staged for the next cycle.
class AtomSequence {
public:
    AtomSequence(std::size_t capacityBytes, LV2_URID sequenceType, LV2_URID chunkType);

    // What the plug-in's port is connected to.
    void* data() { return storage_.data(); }
    const LV2_Atom_Sequence* sequence() const {
        return reinterpret_cast<const LV2_Atom_Sequence*>(storage_.data());
    }
    std::size_t capacity() const { return capacity_; }

    // Render thread: never blocks or allocates. An empty sequence, as an input is handed over.
    void clear() noexcept {
        LV2_Atom_Sequence* seq = writable();
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = sequenceType_;
        seq->body.unit = 0; // frames
        seq->body.pad = 0;
        lastFrames_ = 0;
    }
    bool hasEvents() const noexcept {
        return sequence()->atom.size > sizeof(LV2_Atom_Sequence_Body);
    }
    // Render thread: never blocks or allocates. An empty chunk spanning the whole buffer, as an
    // output is handed over so that the plug-in knows how much it may write.
    void prepareForOutput() noexcept;
    // Render thread: never blocks or allocates. Adds an event after every event at an equal or
    // earlier frame, so events stay in time order and equal times keep their arrival order.
    // False (and nothing changes) when the event does not fit.
    bool insert(std::int64_t frames, LV2_URID type, const void* body, std::uint32_t size) noexcept;
    // Render thread: never blocks or allocates. Drops the events before `frames` and moves the
    // rest that many frames earlier: what is left waits for the next call.
    void advance(std::int64_t frames) noexcept {
        // Mostly nothing waits: an empty sequence stays as it is (its last frame is not read).
        if (!hasEvents()) return;
        // Or every event was before `frames` (the last is the latest).
        if (lastFrames_ < frames) {
            clear();
            return;
        }
        keepFrom(frames);
    }

private:
    void keepFrom(std::int64_t frames) noexcept;
    LV2_Atom_Sequence* writable() { return reinterpret_cast<LV2_Atom_Sequence*>(storage_.data()); }

    std::vector<std::uint64_t> storage_; // 64-bit words keep the atom alignment
    std::size_t capacity_;
    LV2_URID sequenceType_;
    LV2_URID chunkType_;
    std::int64_t lastFrames_ = 0;
};

} // namespace tessiro
