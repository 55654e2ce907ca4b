#pragma once

#include "util/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace tessiro {

// Writes the whole file at once (temporary file in the same folder, fsync, rename), so a reader
// sees either the old or the new content. False on any error (errno tells which); the old
// file then stays.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
bool writeFileAtomically(const std::filesystem::path& path, const Bytes& content);

enum class ReadFailure { none, missing, unreadable, tooLarge };

// The whole file when it holds at most `limit` bytes; absent otherwise, with the reason in
// `failure` when given. A larger file is never read into memory.
std::optional<Bytes>
readWholeFile(const std::filesystem::path& path,
              std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max(),
              ReadFailure* failure = nullptr);

// A kill between writing and renaming leaves ".<name>.XXXXXX" beside the file. Removes those
// in `folder` whose <name> `isOurs` accepts, once untouched for a minute (a fresh one may be
// another Tessiro's write under way).
void removeStaleTemporaryFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view name)>& isOurs);

// Moves a file that cannot be used out of the way, keeping its bytes, under a name that
// replaces nothing: "<name>.unreadable-<UTC time>[-n]". The new path, or absent on failure.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path);

} // namespace tessiro
