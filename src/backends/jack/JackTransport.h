#pragma once

#include "platform/AudioSystem.h"

#include <jack/jack.h>

namespace tessiro {

// Process thread: never blocks or allocates. The server's transport as this cycle sees it, the
// timebase master's bars and beats turned into quarter-note beats.
ServerTransport queryServerTransport(jack_client_t* client) noexcept;

// The same for a cycle, asked only if the cycle wants it.
class JackTransportQuery final : public ServerTransportQuery {
public:
    explicit JackTransportQuery(jack_client_t* client) : client_(client) {}
    ServerTransport query() const noexcept override { return queryServerTransport(client_); }

private:
    jack_client_t* client_;
};

} // namespace tessiro
