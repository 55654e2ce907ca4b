#pragma once

#include "platform/AudioSystem.h"

#include <jack/jack.h>

namespace tessiro {

// Process thread: never blocks or allocates. The server's transport as this cycle sees it, the
// timebase master's bars and beats turned into quarter-note beats.
ServerTransport queryServerTransport(jack_client_t* client) noexcept;

} // namespace tessiro
