// The network module: HttpGetter on Qt Network, loaded by the program only when it makes its
// online checks.

#include "http/HttpGetter.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include <memory>

namespace sonavell {
namespace {

constexpr qint64 kMaxAnswerBytes = 64 * 1024;

class QtHttpGetter final : public HttpGetter {
public:
    QtHttpGetter()
    {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }

    ~QtHttpGetter() override
    {
        // No callback may run while the replies go down with the manager.
        for (QNetworkReply* reply : m_network.findChildren<QNetworkReply*>())
            reply->disconnect();
    }

    void get(const QUrl& url, const Headers& headers, std::function<bool(const QByteArray&)> received,
             std::function<void()> ended) override
    {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // The manager has no cache, so every answer comes from the server; nothing is kept.
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

        QNetworkReply* reply = m_network.get(request);
        auto stopped = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, received, stopped] {
            if (*stopped)
                return;
            if (!received(reply->readAll())) {
                *stopped = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, received, ended, stopped] {
            // The status is not looked at: the body of an error page counts like any other.
            if (!*stopped && reply->bytesAvailable() > 0)
                received(reply->readAll());
            reply->disconnect();
            reply->deleteLater();
            ended();
        });
    }

    void post(const QUrl& url, const Headers& headers, const QByteArray& body, int timeoutMs,
              std::function<void(int status)> ended) override
    {
        QNetworkRequest request(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // A redirect could turn the alert into a request to somewhere else.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

        QNetworkReply* reply = m_network.post(request, body);
        // The whole exchange is bounded, however slowly a server trickles its answer, and so
        // is the answer, of which nothing is kept.
        QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
        auto answered = std::make_shared<qint64>(0);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, answered] {
            *answered += reply->skip(reply->bytesAvailable());
            if (*answered > kMaxAnswerBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ended] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->disconnect();
            reply->deleteLater();
            ended(status);
        });
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace
} // namespace sonavell

extern "C" Q_DECL_EXPORT sonavell::HttpGetter* sonavell_create_http_getter()
{
    return new sonavell::QtHttpGetter();
}
