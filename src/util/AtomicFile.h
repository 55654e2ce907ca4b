#pragma once

#include "util/Bytes.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessiro {

// Writes the whole file at once (temporary file in the same folder, fsync, rename), so a reader
// sees either the old or the new content. False on any error (errno tells which); the old
// file then stays.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view content);
bool writeFileAtomically(const std::filesystem::path& path, const Bytes& content);

// The whole file, or absent when it cannot be read.
std::optional<Bytes> readWholeFile(const std::filesystem::path& path);

} // namespace tessiro
