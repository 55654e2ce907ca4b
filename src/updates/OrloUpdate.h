#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessiro::OrloUpdate {

// Whether `candidate` is a later version than `current`: dotted pieces compared as decimal
// numbers from the left, a missing or non-numeric piece counting as 0 ("2.0b" > "1.9",
// "1.2" == "1.2.0", "1.0" > "?").
bool isNewer(std::string_view candidate, std::string_view current);

// False inside an application sandbox, where updates come another way.
bool isAvailable();
bool decideAvailable(const char* appSandboxContainerID, const char* flatpakID);

// The feed address on the given server: HTTPS, path "/wersje.json". Absent when `host` is not a
// plain host name or address with an optional port. Plain HTTP only for tests on a local server.
std::optional<std::string> feedURL(std::string_view host, bool plainHttpForTesting = false);

// A download page Tessiro hands to the browser: an https address with a host and nothing that
// could be read as a different host or command.
bool isDownloadAddress(std::string_view url);

} // namespace tessiro::OrloUpdate
