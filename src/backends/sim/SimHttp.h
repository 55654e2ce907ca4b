#pragma once

#include "platform/Http.h"

#include <mutex>
#include <vector>

namespace tessiro {

// Records each request; the test answers it (from any thread) when it likes, or never.
class SimHttp final : public Http {
public:
    void get(const HttpRequest& request, std::function<void(HttpResponse)> done) override {
        std::lock_guard guard(mutex_);
        sent_.push_back({request, std::move(done)});
    }

    size_t sentCount() const {
        std::lock_guard guard(mutex_);
        return sent_.size();
    }
    HttpRequest request(size_t index) const {
        std::lock_guard guard(mutex_);
        return sent_.at(index).request;
    }

    // Answers request `index` once; later answers to it are ignored.
    void answer(size_t index, HttpResponse response) {
        std::function<void(HttpResponse)> done;
        {
            std::lock_guard guard(mutex_);
            done = std::move(sent_.at(index).done);
            sent_.at(index).done = nullptr;
        }
        if (done) done(std::move(response));
    }
    void answerBody(size_t index, std::string body) { answer(index, {std::move(body), {}}); }
    void answerError(size_t index, std::string error) {
        answer(index, {std::nullopt, std::move(error)});
    }

private:
    struct Sent {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

} // namespace tessiro
