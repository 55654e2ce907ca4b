/*
 * Carries atoms between the main thread and a running instance through two queues, one for each
 * direction. Messages for the plug-in stay queued until the control input has room for them, while
 * messages from the plug-in are copied out of its output sequences after a run.
 */
#include "backends/lv2/Lv2Messages.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <cstring>

namespace tessiro {

// Copies header and body in one go. The caller must have checked that both fit in maxAtomBytes, as
// send() and collectOutputs() do: with the 8-byte header, a body of at most 4088 bytes.
Lv2Messages::Message::Message(std::uint32_t portIndex, const LV2_Atom& atom, std::uint32_t atFrame)
    : port(portIndex), frame(atFrame), bytes(std::uint32_t(sizeof(LV2_Atom)) + atom.size) {
    std::memcpy(data.data(), &atom, bytes);
}

int Lv2Messages::inputRank(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port) {
    LilvNode* designation = lilv_new_uri(world, LV2_CORE__designation);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__control);
    LilvNode* supports = lilv_new_uri(world, LV2_ATOM__supports);
    LilvNode* patch = lilv_new_uri(world, LV2_PATCH__Message);
    LilvNode* designated = lilv_port_get(plugin, port, designation);
    int rank = 0;
    if (designated && lilv_node_equals(designated, control)) {
        rank = 2;
    } else if (lilv_port_supports_event(plugin, port, patch)) {
        rank = 1;
    }
    for (LilvNode* node : {designated, designation, control, supports, patch})
        lilv_node_free(node);
    return rank;
}

bool Lv2Messages::send(const LV2_Atom& atom) {
    // The size is widened before the addition, so that a huge atom.size cannot wrap round in 32
    // bits and pass the test.
    if (!input_ || sizeof(LV2_Atom) + std::size_t{atom.size} > maxAtomBytes) return false;
    return toPlugin_.try_emplace(inputPort_, atom);
}

void Lv2Messages::deliverWaiting() noexcept {
    // A message that no longer fits this cycle's buffer waits for the next one.
    while (const Message* next = toPlugin_.peek()) {
        const LV2_Atom& atom = next->atom();
        // The body starts right behind the header, at &atom + 1. The message is popped only after
        // the insertion succeeded, which keeps the order of sending.
        if (!input_->insert(0, atom.type, &atom + 1, atom.size)) break;
        toPlugin_.pop();
    }
}

void Lv2Messages::collectOutputs() noexcept {
    for (const Output& output : outputs_) {
        const LV2_Atom_Sequence* sequence = output.sequence->sequence();
        // A plug-in that wrote nothing may leave the chunk the host handed over.
        if (sequence->atom.type != output.sequenceType ||
            sizeof(LV2_Atom) + std::size_t{sequence->atom.size} > output.sequence->capacity()) {
            continue;
        }
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            if (sizeof(LV2_Atom) + std::size_t{event->body.size} > maxAtomBytes) continue;
            if (!fromPlugin_.try_emplace(output.port, event->body,
                                         std::uint32_t(event->time.frames))) {
                // A full queue ends the whole collection: the remaining events and the remaining
                // output ports are dropped for this cycle.
                return;
            }
        }
    }
}

} // namespace tessiro
