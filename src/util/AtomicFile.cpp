/*
 * Reads, replaces, cleans up and sets aside whole files. A write goes to a hidden temporary file
 * beside the target and is then renamed over it. removeStaleTemporaryFiles recognises leftovers by
 * that same name pattern, so the two must change together. Failures are reported through return
 * values, with errno or a ReadFailure giving the reason where the function offers one.
 */
#include "util/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessiro {

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string tmpl = (path.parent_path() / name).string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false; // errno tells why
    const char* p = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may take only part of the data, so the loop goes on with the rest.
        p += n;
        left -= size_t(n);
    }
    // mkstemp creates 0600; these files are ordinary user documents.
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure; its own error also keeps
    // the old file in place.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmpl.c_str(), path.c_str()) == 0) return true;
    // unlink may overwrite errno, so it is saved first.
    int failure = errno; // callers describe the failure from errno
    ::unlink(tmpl.c_str());
    errno = failure;
    return false;
}

bool writeFileAtomically(const std::filesystem::path& path, const Bytes& content) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, std::uintmax_t limit,
                                   ReadFailure* failure) {
    ReadFailure ignored;
    // Lets the code below set a reason without testing for a null pointer each time.
    ReadFailure& why = failure ? *failure : ignored;
    why = ReadFailure::none;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? ReadFailure::missing : ReadFailure::unreadable;
        return {};
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        why = ReadFailure::unreadable;
        return {};
    }
    // Refuses a large regular file before reading any of it; the loop below repeats the check for
    // growth and for other kinds of file.
    if (S_ISREG(info.st_mode) && std::uintmax_t(info.st_size) > limit) {
        why = ReadFailure::tooLarge;
        return {};
    }
    // The size is a hint only: the file may grow while it is read, or be no regular file.
    Bytes data;
    if (S_ISREG(info.st_mode)) data.reserve(std::size_t(info.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = ReadFailure::unreadable;
            return {};
        }
        if (n == 0) break;
        // data.size() never exceeds `limit`, so the subtraction cannot wrap, while adding to the
        // size could with the default limit. With a limit of 100 and 90 bytes held, a chunk of 11
        // is refused.
        if (std::uintmax_t(n) > limit - data.size()) {
            why = ReadFailure::tooLarge;
            return {};
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
}

void removeStaleTemporaryFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view name)>& isOurs) {
    constexpr auto quiet = std::chrono::minutes(1);
    constexpr std::size_t suffix = 7; // ".XXXXXX" as mkstemp fills it
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    // A folder that cannot be opened gives an empty loop, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        // For ".a.Xy12Zq", 9 characters long, the second dot must be at index 2, and isOurs is
        // asked about "a". Names of 8 characters or fewer leave no room for <name>.
        if (file.size() <= 1 + suffix || file[0] != '.' || file[file.size() - suffix] != '.') {
            continue;
        }
        const std::string_view tail = std::string_view(file).substr(file.size() - suffix + 1);
        if (!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(c); })) {
            continue;
        }
        if (!isOurs(std::string_view(file).substr(1, file.size() - 1 - suffix))) continue;
        std::error_code fileError;
        if (!entry.is_regular_file(fileError)) continue;
        const auto written = entry.last_write_time(fileError);
        // A file whose time cannot be read, or lies in the future, is kept.
        if (fileError || now - written < quiet) continue;
        std::filesystem::remove(entry.path(), fileError);
    }
}

namespace {

// targetExists is kept apart from failed so that setFileAside can try another name.
enum class Rename { done, targetExists, failed };

// Moves `from` to `to` unless `to` exists. The fallback covers file systems without
// RENAME_NOREPLACE.
Rename renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The kernel checks and renames in one step, so a file that appears at `to` in the meantime is
    // not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Rename::done;
    }
    if (errno == EEXIST) return Rename::targetExists;
    // Only these two errors can mean that the flag or the call is unsupported; others, such as a
    // missing source, are final.
    if (errno != EINVAL && errno != ENOSYS) return Rename::failed;
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) return Rename::targetExists;
    if (ec) return Rename::failed;
    std::filesystem::rename(from, to, ec);
    return ec ? Rename::failed : Rename::done;
}

} // namespace

std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path.string() + ".unreadable-" + stamp;
    // The stamp counts whole seconds, so names can collide. The plain name is tried first, then
    // "-2" up to "-100"; an error other than a taken name ends the search.
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        const Rename result = renameWithoutReplacing(path, aside);
        if (result == Rename::done) return aside;
        if (result == Rename::failed) break;
    }
    return {};
}

} // namespace tessiro
