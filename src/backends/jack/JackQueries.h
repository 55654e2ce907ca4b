#pragma once

#include <jack/jack.h>
#include <jack/uuid.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// Small read-only questions to a JACK server. Main thread.

// Full names of the ports that match, in the server's order.
std::vector<std::string> jackPortNames(jack_client_t* client, const char* type,
                                       unsigned long flags);

// The client part of a full port name ("system" of "system:playback_1").
std::string_view jackClientOfPort(std::string_view fullName);

// The JACK metadata pretty-name of a subject, when one is set.
std::optional<std::string> jackPrettyName(jack_uuid_t subject);
std::optional<std::string> jackClientPrettyName(jack_client_t* client, const std::string& name);
std::optional<std::string> jackPortPrettyName(jack_client_t* client, const std::string& port);

} // namespace tessiro
