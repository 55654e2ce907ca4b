/*
 * Edits an LV2 atom sequence in place inside a fixed buffer, moving bytes instead of allocating.
 * The atom's size field is the only record of how much is used, and it leaves out the 8-byte atom
 * header. lastFrames_ mirrors the latest event's time, so appending in order needs no search.
 */
#include "backends/lv2/AtomSequence.h"

#include <lv2/atom/util.h>

#include <cstring>

namespace tessiro {

// The capacity rounds up to whole 64-bit words: 100 bytes asked for become 13 words, so 104.
AtomSequence::AtomSequence(std::size_t capacityBytes, LV2_URID sequenceType, LV2_URID chunkType)
    : storage_((capacityBytes + 7) / 8), capacity_(storage_.size() * 8),
      sequenceType_(sequenceType), chunkType_(chunkType) {
    clear();
}

void AtomSequence::prepareForOutput() noexcept {
    LV2_Atom* atom = &writable()->atom;
    atom->size = static_cast<std::uint32_t>(capacity_ - sizeof(LV2_Atom));
    atom->type = chunkType_;
}

bool AtomSequence::insert(std::int64_t frames, LV2_URID type, const void* body,
                          std::uint32_t size) noexcept {
    LV2_Atom_Sequence* seq = writable();
    // Events are padded to 8 bytes: a 3-byte body after the 16-byte event header makes 19, stored
    // as 24.
    const std::uint32_t eventBytes = lv2_atom_pad_size(sizeof(LV2_Atom_Event) + size);
    const std::size_t used = sizeof(LV2_Atom) + seq->atom.size;
    if (used + eventBytes > capacity_) return false;

    auto* base = reinterpret_cast<std::uint8_t*>(seq);
    std::uint8_t* end = base + used;
    std::uint8_t* at = end;
    bool hasEvents = seq->atom.size > sizeof(LV2_Atom_Sequence_Body);
    if (hasEvents && frames < lastFrames_) {
        // Out of order: find the first later event and open a gap in front of it.
        LV2_ATOM_SEQUENCE_FOREACH(seq, event) {
            if (event->time.frames > frames) {
                at = reinterpret_cast<std::uint8_t*>(event);
                break;
            }
        }
        // The regions overlap, hence memmove. lastFrames_ stays, as the latest event is still the
        // last one.
        std::memmove(at + eventBytes, at, static_cast<std::size_t>(end - at));
    } else {
        lastFrames_ = frames;
    }

    auto* event = reinterpret_cast<LV2_Atom_Event*>(at);
    event->time.frames = frames;
    event->body.type = type;
    event->body.size = size;
    std::memcpy(event + 1, body, size);
    seq->atom.size += eventBytes;
    return true;
}

// With events at 10, 64 and 70, keepFrom(64) leaves two, at 0 and 6.
void AtomSequence::keepFrom(std::int64_t frames) noexcept {
    LV2_Atom_Sequence* seq = writable();
    auto* body = reinterpret_cast<std::uint8_t*>(&seq->body + 1);
    auto* end = reinterpret_cast<std::uint8_t*>(seq) + sizeof(LV2_Atom) + seq->atom.size;
    std::uint8_t* kept = end;
    LV2_ATOM_SEQUENCE_FOREACH(seq, event) {
        if (event->time.frames >= frames) {
            kept = reinterpret_cast<std::uint8_t*>(event);
            break;
        }
    }
    const auto keptBytes = static_cast<std::size_t>(end - kept);
    std::memmove(body, kept, keptBytes);
    seq->atom.size = static_cast<std::uint32_t>(sizeof(LV2_Atom_Sequence_Body) + keptBytes);
    // Computed anew from the shifted times, so that the next insert() compares against the new
    // time base.
    lastFrames_ = 0;
    LV2_ATOM_SEQUENCE_FOREACH(seq, event) {
        event->time.frames -= frames;
        lastFrames_ = event->time.frames;
    }
}

} // namespace tessiro
