/*
 * Fetches a URL through Qt and answers by callback with either the body or an error text. A
 * malformed address is answered before get() returns; other outcomes come through the reply's
 * finished signal, which also follows an abort. The request sets the timeout and the largest body
 * accepted.
 */
#include "backends/qt/QtHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace tessiro {

QtHttp::QtHttp() : network_(std::make_unique<QNetworkAccessManager>()) {
    // Redirects only to equally safe places: never from https down to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QtHttp::~QtHttp() = default;

void QtHttp::get(const HttpRequest& request, std::function<void(HttpResponse)> done) {
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid()) {
        done({std::nullopt, "invalid address"});
        return;
    }
    QNetworkRequest get(url);
    get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Whole milliseconds, so 2.5 s becomes 2500. The timeout counts time without any transfer, and
    // 0 would switch it off.
    get.setTransferTimeout(int(request.timeoutSeconds * 1000));
    for (const auto& [name, value] : request.headers)
        get.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));

    QNetworkReply* reply = network_->get(get);
    // Captures of a lambda are const, so the callback and the flag sit behind shared pointers to
    // stay changeable.
    auto answer = std::make_shared<std::function<void(HttpResponse)>>(std::move(done));
    auto tooLarge = std::make_shared<bool>(false);
    const auto limit = qint64(request.maxBodyBytes);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge, limit](qint64 received, qint64 total) {
                         // An unknown total is reported as -1 and passes; a known one ends the
                         // transfer before the body has arrived.
                         if (received > limit || total > limit) {
                             *tooLarge = true;
                             // abort() emits finished before it returns, so the flag must already
                             // be set.
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer, tooLarge, limit] {
        reply->deleteLater();
        if (!*answer) return;
        // Emptying the stored callback first means that it runs at most once.
        auto respond = std::exchange(*answer, nullptr);
        if (*tooLarge) {
            respond({std::nullopt, "answer larger than the limit"});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            respond({std::nullopt, reply->errorString().toStdString()});
            return;
        }
        int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without an HTTP status gives 0 and is refused here too.
        if (status < 200 || status > 299) {
            respond({std::nullopt, "HTTP status " + std::to_string(status)});
            return;
        }
        // Reading one byte past the limit shows an overrun: with a limit of 100, a body of 100
        // bytes passes and one of 101 does not.
        QByteArray body = reply->read(limit + 1);
        if (body.size() > limit) {
            respond({std::nullopt, "answer larger than the limit"});
            return;
        }
        respond({body.toStdString(), {}});
    });
}

} // namespace tessiro
