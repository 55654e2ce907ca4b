#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessiro {

struct HttpRequest {
    std::string url;
    double timeoutSeconds = 15;
    std::vector<std::pair<std::string, std::string>> headers;
    // A longer body is not read to its end: the request fails instead.
    std::size_t maxBodyBytes = 1 << 20;
};

struct HttpResponse {
    // Present only for a complete answer with a success status.
    std::optional<std::string> body;
    // Empty on success; otherwise what went wrong (network, time-out, status, size), for logs.
    std::string error;
};

// HTTP GET, never answered from a cache. Main thread.
class Http {
public:
    virtual ~Http() = default;

    // `done` runs exactly once, on any thread (not at all when the Http goes away first).
    virtual void get(const HttpRequest& request, std::function<void(HttpResponse)> done) = 0;
};

} // namespace tessiro
