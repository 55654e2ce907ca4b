#include "backends/jack/JackTransport.h"

#include <jack/transport.h>

namespace tessiro {

// Process thread: never blocks or allocates.
ServerTransport queryServerTransport(jack_client_t* client) noexcept {
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(client, &position);
    ServerTransport transport;
    transport.rolling = state == JackTransportRolling;
    transport.frame = position.frame;
    if ((position.valid & JackPositionBBT) && position.beats_per_minute > 0 &&
        position.ticks_per_beat > 0 && position.beat_type > 0 && position.bar >= 1 &&
        position.beat >= 1) {
        // JACK counts beats of the beat type (an eighth in 6/8); ours are quarter notes.
        const double quarters = 4.0 / position.beat_type;
        const double beats = (position.bar - 1) * double(position.beats_per_bar) +
                             (position.beat - 1) + position.tick / position.ticks_per_beat;
        transport.hasBeats = true;
        transport.beat = beats * quarters;
        transport.beatsPerMinute = position.beats_per_minute * quarters;
    }
    return transport;
}

} // namespace tessiro
