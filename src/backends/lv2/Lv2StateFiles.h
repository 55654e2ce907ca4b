#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessiro::lv2StateFiles {

// `relative` as a folder inside `dataFolder`: a relative path of plain names (no ".", "..",
// root or empty part); absent otherwise. States and bridges name folders this way, so it is
// checked as outside input.
std::optional<std::filesystem::path> folderInside(const std::filesystem::path& dataFolder,
                                                  const std::string& relative);

// Whether `path` is absolute and made of plain names only (no ".", ".." or empty part).
bool isPlainAbsolute(const std::string& path);

// The file URI of `folder`, ending in "/": the base relative references of a state resolve
// against.
std::string baseUri(const std::filesystem::path& folder);

// Makes every symbolic link directly inside `folder` a file of its own: a hard link to what it
// points to, or a copy where there can be none (another file system). A link to nothing goes.
// So the folder keeps its files when it is copied to another computer.
void replaceLinksWithFiles(const std::filesystem::path& folder);

} // namespace tessiro::lv2StateFiles
