#include "util/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessiro {

bool writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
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
        p += n;
        left -= size_t(n);
    }
    // mkstemp creates 0600; these files are ordinary user documents.
    ok = ok && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(tmpl.c_str(), path.c_str()) == 0) return true;
    int failure = errno; // callers describe the failure from errno
    ::unlink(tmpl.c_str());
    errno = failure;
    return false;
}

bool writeFileAtomically(const std::filesystem::path& path, const Bytes& content) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    return data;
}

} // namespace tessiro
