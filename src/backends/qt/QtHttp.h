#pragma once

#include "platform/Http.h"

#include <memory>

class QNetworkAccessManager;

namespace tessiro {

// HTTP over Qt Network. Create and use it on the main thread, after QApplication; answers
// arrive on the main thread.
class QtHttp final : public Http {
public:
    QtHttp();
    ~QtHttp() override;

    void get(const HttpRequest& request, std::function<void(HttpResponse)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace tessiro
