/*
 * Asks a JACK server for port names and pretty-names, copies the text libjack allocates into C++
 * strings and frees it here. The client and port lookups both resolve a name to a UUID and share
 * one metadata read; a failure on the way ends in nullopt.
 */
#include "backends/jack/JackQueries.h"

#include <jack/metadata.h>

namespace tessiro {

std::vector<std::string> jackPortNames(jack_client_t* client, const char* type,
                                       unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, type, flags);
    // A null list becomes an empty result; otherwise the array ends with a null pointer, which
    // stops the loop.
    if (!ports) return names;
    for (const char** p = ports; *p; ++p)
        names.emplace_back(*p);
    jack_free(ports);
    return names;
}

// The view points into the caller's text, which must outlive it. Without a ':' the whole name
// comes back.
std::string_view jackClientOfPort(std::string_view fullName) {
    // Short port names may hold ':' (PipeWire's often do); the first one ends the client name.
    return fullName.substr(0, fullName.find(':'));
}

std::optional<std::string> jackPrettyName(jack_uuid_t subject) {
    if (jack_uuid_empty(subject)) return std::nullopt;
    char* value = nullptr;
    char* type = nullptr;
    if (jack_get_property(subject, JACK_METADATA_PRETTY_NAME, &value, &type) != 0) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    // An empty value counts as no pretty-name.
    if (value && *value) name = value;
    jack_free(value);
    jack_free(type);
    return name;
}

std::optional<std::string> jackClientPrettyName(jack_client_t* client, const std::string& name) {
    char* text = jack_get_uuid_for_client_name(client, name.c_str());
    if (!text) return std::nullopt;
    jack_uuid_t uuid;
    bool parsed = jack_uuid_parse(text, &uuid) == 0;
    jack_free(text);
    return parsed ? jackPrettyName(uuid) : std::nullopt;
}

std::optional<std::string> jackPortPrettyName(jack_client_t* client, const std::string& port) {
    jack_port_t* handle = jack_port_by_name(client, port.c_str());
    return handle ? jackPrettyName(jack_port_uuid(handle)) : std::nullopt;
}

} // namespace tessiro
