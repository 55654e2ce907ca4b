/*
 * Tells a plug-in the host's tempo, speed and position. While ports are being connected, the
 * consider functions collect the places to write to. On the render thread beginRenderFrom() works
 * out where in its cycle a render() call starts, and deliverPosition() follows for the pieces of
 * that call. Designated control ports are written each time, position objects only when something
 * jumped or a piece does not start its cycle. The collected pointers are not owned: buffers and
 * values must stay in place while this object delivers.
 */
#include "backends/lv2/Lv2Transport.h"

#include "backends/lv2/UridMap.h"

#include <lv2/core/lv2.h>
#include <lv2/time/time.h>

#include <cmath>

namespace tessiro {

Lv2Transport::Lv2Transport(LilvWorld* world)
    : positionNode_(lilv_new_uri(world, LV2_TIME__Position)),
      designationNode_(lilv_new_uri(world, LV2_CORE__designation)),
      tempoNode_(lilv_new_uri(world, LV2_TIME__beatsPerMinute)),
      speedNode_(lilv_new_uri(world, LV2_TIME__speed)) {
    UridMap& map = UridMap::shared();
    lv2_atom_forge_init(&forge_, map.mapFeature());
    // Filled by position, so the order must be that of the members of Urids.
    urids_ = {map.map(LV2_TIME__Position),      map.map(LV2_TIME__frame),
              map.map(LV2_TIME__speed),         map.map(LV2_TIME__bar),
              map.map(LV2_TIME__barBeat),       map.map(LV2_TIME__beat),
              map.map(LV2_TIME__beatUnit),      map.map(LV2_TIME__beatsPerBar),
              map.map(LV2_TIME__beatsPerMinute)};
}

Lv2Transport::~Lv2Transport() {
    for (LilvNode* node : {positionNode_, designationNode_, tempoNode_, speedNode_})
        lilv_node_free(node);
}

void Lv2Transport::considerAtomInput(const LilvPlugin* plugin, const LilvPort* port,
                                     AtomSequence& buffer) {
    if (lilv_port_supports_event(plugin, port, positionNode_)) positionInputs_.push_back(&buffer);
}

void Lv2Transport::considerControlInput(const LilvPlugin* plugin, const LilvPort* port,
                                        float& value) {
    // Null for a port without a designation; otherwise the node is ours to free.
    LilvNode* designation = lilv_port_get(plugin, port, designationNode_);
    if (!designation) return;
    if (lilv_node_equals(designation, tempoNode_)) tempoPorts_.push_back(&value);
    if (lilv_node_equals(designation, speedNode_)) speedPorts_.push_back(&value);
    lilv_node_free(designation);
}

// Render thread: never blocks or allocates.
void Lv2Transport::beginRenderFrom(const TransportSource& source, std::uint32_t frames) noexcept {
    MusicalContext context = source.musicalContext();
    // A new cycle starts the count again. Two calls of 256 frames in one cycle get callOffset_ 0
    // and then 256.
    if (context.cycle != cycle_) {
        cycle_ = context.cycle;
        cycleFrames_ = 0;
    }
    // The engine may render one cycle in several calls: this one starts further in.
    callOffset_ = cycleFrames_;
    renderContext_ = context.advancedBy(callOffset_);
    // Added only after callOffset_ was taken, so that the next call starts where this one ends.
    cycleFrames_ += frames;
}

// Render thread: never blocks or allocates.
void Lv2Transport::deliverPosition(std::uint32_t offset) noexcept {
    // The offset counts from the start of the render() call; renderContext_ already includes
    // callOffset_.
    const MusicalContext context = renderContext_.advancedBy(offset);
    const auto tempo = static_cast<float>(context.tempo);
    const float speed = context.playing ? 1.0f : 0.0f;
    for (float* port : tempoPorts_)
        *port = tempo;
    for (float* port : speedPorts_)
        *port = speed;

    // Forgetting that a position was sent makes the test below fail, so this piece is told even if
    // nothing else changed.
    if (tellAgain_.load(std::memory_order_relaxed)) {
        tellAgain_.store(false, std::memory_order_relaxed);
        sent_ = false;
    }
    // A piece that does not start its cycle is one of several: it gets its own position too.
    const bool laterPiece = callOffset_ + offset != 0;
    // With pieces at offsets 0 and 128 of an unchanged cycle, the first returns here and the
    // second is told.
    if (sent_ && !context.changed && !laterPiece && context.tempo == sentTempo_ &&
        context.playing == sentPlaying_) {
        return;
    }
    sent_ = true;
    sentTempo_ = context.tempo;
    sentPlaying_ = context.playing;
    if (!positionInputs_.empty()) writePosition(context);
}

// Render thread: never blocks or allocates.
void Lv2Transport::writePosition(const MusicalContext& context) noexcept {
    // Starts the buffer over, so each object replaces the one before.
    lv2_atom_forge_set_buffer(&forge_, positionBuffer_.data(), positionBuffer_.size());
    LV2_Atom_Forge_Frame frame;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge_, &frame, 0, urids_.position);
    const double downbeat = context.measureDownbeat();
    lv2_atom_forge_key(&forge_, urids_.frame);
    lv2_atom_forge_long(&forge_, static_cast<std::int64_t>(context.samples));
    lv2_atom_forge_key(&forge_, urids_.speed);
    lv2_atom_forge_float(&forge_, context.playing ? 1.0f : 0.0f);
    lv2_atom_forge_key(&forge_, urids_.bar);
    // The downbeat is counted in beats: at beat 13.5 with 4 beats to a bar it is 12, which gives
    // bar 3 and, below, barBeat 1.5.
    lv2_atom_forge_long(&forge_, static_cast<std::int64_t>(downbeat) / context.beatsPerBar);
    lv2_atom_forge_key(&forge_, urids_.barBeat);
    lv2_atom_forge_float(&forge_, static_cast<float>(context.beat - downbeat));
    lv2_atom_forge_key(&forge_, urids_.beat);
    lv2_atom_forge_double(&forge_, context.beat);
    lv2_atom_forge_key(&forge_, urids_.beatUnit);
    lv2_atom_forge_int(&forge_, context.beatUnit);
    lv2_atom_forge_key(&forge_, urids_.beatsPerBar);
    lv2_atom_forge_float(&forge_, float(context.beatsPerBar));
    lv2_atom_forge_key(&forge_, urids_.beatsPerMinute);
    lv2_atom_forge_float(&forge_, static_cast<float>(context.tempo));
    lv2_atom_forge_pop(&forge_, &frame);
    if (!ref) return; // the buffer is sized for the object: never seen
    const LV2_Atom* position = lv2_atom_forge_deref(&forge_, ref);
    // Time 0 is the first frame of this piece, the one the context was advanced to.
    for (AtomSequence* input : positionInputs_)
        input->insert(0, position->type, LV2_ATOM_BODY_CONST(position), position->size);
}

} // namespace tessiro
