/*
 * Frames control messages on a byte stream: a fixed header with type and length, then the payload.
 * sendMessage and receiveMessage pass both parts through sendAll and receiveAll, which repeat poll
 * and a non-blocking system call until the bytes are through or the deadline shared by both parts
 * has passed. PayloadWriter and PayloadReader turn fields into bytes and back without tags, so
 * both sides must agree on their order. Nothing here locks: two threads sending on one socket at
 * once would mix their bytes.
 */
#include "backends/bridge/BridgeProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tessiro::bridge {

namespace {

struct Header {
    std::uint32_t type;
    std::uint32_t length;
};

// A peer that stops reading in the middle of a message is as good as gone.
constexpr int sendTimeoutMs = 10000;

using Steady = std::chrono::steady_clock;

// For poll, -1 waits without end and 0 only looks. Past the deadline this gives 0, since poll
// would take a negative number for an endless wait.
int remainingMs(Steady::time_point deadline, int timeoutMs) {
    if (timeoutMs < 0) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool waitFor(int socket, short events, Steady::time_point deadline, int timeoutMs) {
    for (;;) {
        pollfd entry{socket, events, 0};
        int ready = poll(&entry, 1, remainingMs(deadline, timeoutMs));
        // The wait resumes with the time that is left, so signals cannot stretch the deadline.
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (entry.revents & events);
    }
}

bool sendAll(int socket, const std::uint8_t* data, std::size_t size, int fd,
             Steady::time_point deadline) {
    while (size > 0) {
        if (!waitFor(socket, POLLOUT, deadline, sendTimeoutMs)) return false;
        iovec part{const_cast<std::uint8_t*>(data), size};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (fd >= 0) {
            std::memset(control, 0, sizeof control);
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* message = CMSG_FIRSTHDR(&header);
            message->cmsg_level = SOL_SOCKET;
            message->cmsg_type = SCM_RIGHTS;
            message->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(message), &fd, sizeof fd);
        }
        // What poll reported may be outdated by now, so the call must not block: EAGAIN goes back
        // to the wait and its deadline. MSG_NOSIGNAL turns a closed peer into an error instead of
        // a SIGPIPE that would end the process.
        ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        fd = -1; // the descriptor travels with the first bytes only
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int socket, std::uint8_t* data, std::size_t size, int* fd,
                Steady::time_point deadline, int timeoutMs) {
    while (size > 0) {
        if (!waitFor(socket, POLLIN, deadline, timeoutMs)) return false;
        iovec part{data, size};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        if (got == 0) return false; // the peer closed its end
        for (cmsghdr* m = CMSG_FIRSTHDR(&header); m; m = CMSG_NXTHDR(&header, m)) {
            if (m->cmsg_level != SOL_SOCKET || m->cmsg_type != SCM_RIGHTS) continue;
            // The padded buffer can hold more than one descriptor: with a 16-byte cmsghdr,
            // CMSG_SPACE(4) is 24, room for two. Whatever arrives is open in this process and has
            // to be kept or closed, also when the caller passed no `fd`.
            std::size_t count = (m->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int received;
                std::memcpy(&received, CMSG_DATA(m) + i * sizeof(int), sizeof received);
                if (fd && *fd < 0) {
                    *fd = received;
                } else {
                    close(received); // only one was expected
                }
            }
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

void PayloadWriter::u32(std::uint32_t value) {
    auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    data_.insert(data_.end(), p, p + sizeof value);
}

void PayloadWriter::f64(double value) {
    auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    data_.insert(data_.end(), p, p + sizeof value);
}

void PayloadWriter::bytes(const std::uint8_t* data, std::size_t size) {
    // The length goes first, in 4 bytes: the text "abc" takes 7. An empty field is the length 0
    // alone, and `data` may then be null.
    u32(static_cast<std::uint32_t>(size));
    data_.insert(data_.end(), data, data + size);
}

void PayloadWriter::text(const std::string& value) {
    bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

bool PayloadReader::take(void* out, std::size_t size) {
    // offset_ never exceeds the size, so the subtraction cannot wrap, while offset_ + size could.
    // With 8 of 10 bytes read, a u32 needs 4, finds 2 and fails.
    if (!ok_ || size > data_.size() - offset_) {
        ok_ = false;
        return false;
    }
    if (size > 0) std::memcpy(out, data_.data() + offset_, size);
    offset_ += size;
    return true;
}

std::optional<std::uint32_t> PayloadReader::u32() {
    std::uint32_t value;
    if (!take(&value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<double> PayloadReader::f64() {
    double value;
    if (!take(&value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<Bytes> PayloadReader::bytes() {
    auto size = u32();
    // Checked before memory is set aside: a length of 4 billion in a short message costs no
    // allocation.
    if (!size || *size > data_.size() - offset_) {
        ok_ = false;
        return std::nullopt;
    }
    Bytes value(*size);
    if (!take(value.data(), value.size())) return std::nullopt;
    return value;
}

std::optional<std::string> PayloadReader::text() {
    auto raw = bytes();
    if (!raw) return std::nullopt;
    return std::string(raw->begin(), raw->end());
}

bool sendMessage(int socket, const Message& message, int fd) {
    // Refused before a byte is sent, so the stream stays usable; a failure further down may leave
    // the peer in the middle of a message.
    if (message.payload.size() > maxMessageBytes) return false;
    Header header{static_cast<std::uint32_t>(message.type),
                  static_cast<std::uint32_t>(message.payload.size())};
    auto deadline = Steady::now() + std::chrono::milliseconds(sendTimeoutMs);
    return sendAll(socket, reinterpret_cast<const std::uint8_t*>(&header), sizeof header, fd,
                   deadline) &&
           sendAll(socket, message.payload.data(), message.payload.size(), -1, deadline);
}

bool receiveMessage(int socket, Message& message, int timeoutMs, int* fd) {
    if (fd) *fd = -1;
    auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    Header header;
    bool ok = receiveAll(socket, reinterpret_cast<std::uint8_t*>(&header), sizeof header, fd,
                         deadline, timeoutMs) &&
              header.length <= maxMessageBytes;
    if (ok) {
        // Taken as it comes: a number outside the enum is for the caller to refuse.
        message.type = static_cast<MessageType>(header.type);
        message.payload.resize(header.length);
        ok =
            receiveAll(socket, message.payload.data(), header.length, nullptr, deadline, timeoutMs);
    }
    // The descriptor came with the header. If the payload then fails it is closed here, so the
    // caller owns one only on success.
    if (!ok && fd && *fd >= 0) {
        close(*fd);
        *fd = -1;
    }
    return ok;
}

} // namespace tessiro::bridge
