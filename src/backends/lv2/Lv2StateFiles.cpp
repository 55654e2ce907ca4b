/*
 * Checks and prepares the paths that states use. Both path checks rest on plainNames(), which
 * judges the text alone and does not touch the disk, while replaceLinksWithFiles() changes the
 * folder entry by entry and goes on when one fails.
 */
#include "backends/lv2/Lv2StateFiles.h"

#include <serd/serd.h>

#include <system_error>

namespace tessiro::lv2StateFiles {

namespace {

bool plainNames(const std::filesystem::path& path) {
    for (const auto& part : path.relative_path()) {
        // A trailing "/" gives an empty last part.
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> folderInside(const std::filesystem::path& dataFolder,
                                                  const std::string& relative) {
    const std::filesystem::path path(relative);
    // An empty path has no parts and would pass plainNames(). A rooted one would replace
    // dataFolder in the join below instead of extending it.
    if (relative.empty() || path.has_root_path() || !plainNames(path) || dataFolder.empty())
        return std::nullopt;
    return dataFolder / path;
}

bool isPlainAbsolute(const std::string& path) {
    const std::filesystem::path given(path);
    return given.is_absolute() && plainNames(given);
}

std::string baseUri(const std::filesystem::path& folder) {
    SerdNode node = serd_node_new_file_uri(reinterpret_cast<const uint8_t*>(folder.c_str()),
                                           nullptr, nullptr, true);
    std::string uri(reinterpret_cast<const char*>(node.buf), node.n_bytes);
    serd_node_free(&node);
    if (uri.empty() || uri.back() != '/') uri += '/';
    return uri;
}

void replaceLinksWithFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code failed;
        if (!entry.is_symlink(failed)) continue;
        const std::filesystem::path link = entry.path();
        // Follows a chain of links to its end, so the hard link is made to the file and not to
        // another link.
        const std::filesystem::path target = std::filesystem::canonical(link, failed);
        if (failed || !std::filesystem::is_regular_file(target, failed)) {
            std::filesystem::remove(link, failed);
            continue;
        }
        // Beside the link, then renamed over it: the name never points at nothing.
        std::filesystem::path fresh = link;
        fresh += ".tessiro-new";
        // A leftover of an interrupted run would make the hard link fail.
        std::filesystem::remove(fresh, failed);
        std::filesystem::create_hard_link(target, fresh, failed);
        if (failed) {
            failed.clear();
            std::filesystem::copy_file(target, fresh, failed);
        }
        if (!failed) std::filesystem::rename(fresh, link, failed);
        // After a failure the original link stays and only the new file goes.
        if (failed) std::filesystem::remove(fresh, failed);
    }
}

} // namespace tessiro::lv2StateFiles
