#include "TVDeviceInfo.h"

#include "FrameError.h"
#include "TimeLimit.h"
#include "TransportError.h"
#include "TvAddress.h"

#include "platform/Completion.h"
#include "platform/JsonCodec.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

namespace vantrel {
namespace {

// A device description is a few hundred bytes; more is not a TV talking.
constexpr qint64 maxAnswerSize = 1024 * 1024;

TransportError transportError(const QNetworkReply& reply)
{
    using Kind = TransportError::Kind;
    Kind kind = Kind::other;
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
        kind = Kind::timedOut;
        break;
    case QNetworkReply::ConnectionRefusedError:
        kind = Kind::cannotConnectToHost;
        break;
    case QNetworkReply::RemoteHostClosedError:
        kind = Kind::networkConnectionLost;
        break;
    case QNetworkReply::HostNotFoundError:
        kind = Kind::cannotFindHost;
        break;
    default:
        break;
    }
    return TransportError(kind, reply.errorString());
}

QCoro::Task<QByteArray> download(std::shared_ptr<QNetworkAccessManager> manager, QPointer<QNetworkReply> reply)
{
    (void)manager; // held so the reply's manager outlives a timed-out load
    korvel::Completion<> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.resolve(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxAnswerSize || total > maxAnswerSize) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    co_await finished;
    if (!reply)
        throw TransportError(TransportError::Kind::other, QStringLiteral("Operation canceled"));
    if (reply->property("tooLarge").toBool())
        throw FrameError::badResponse(QStringLiteral("device info"));
    // Any HTTP status will do: error pages of a TV still describe it.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
        throw transportError(*reply);
    co_return reply->readAll();
}

nlohmann::json parseAnswer(const QByteArray& body)
{
    try {
        return nlohmann::json(korvel::parseJson(body));
    } catch (const korvel::JsonError&) {
        throw FrameError::badResponse(QStringLiteral("device info"));
    }
}

QString entityDecoded(QString name)
{
    name.replace(QLatin1String("&quot;"), QLatin1String("\""));
    name.replace(QLatin1String("&amp;"), QLatin1String("&"));
    name.replace(QLatin1String("&#39;"), QLatin1String("'"));
    return name;
}

} // namespace

TVDeviceInfo TVDeviceInfo::parse(const nlohmann::json& answer)
{
    if (!answer.is_object() || !answer.contains("device") || !answer["device"].is_object())
        throw FrameError::badResponse(QStringLiteral("device info"));
    TVDeviceInfo info;
    for (const auto& [key, value] : answer["device"].items()) {
        if (value.is_string())
            info.raw[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
    }
    auto entry = [&](const char* key) -> std::optional<QString> {
        auto it = info.raw.find(QString::fromLatin1(key));
        return it == info.raw.end() ? std::nullopt : std::optional(it->second);
    };
    info.name = entityDecoded(entry("name").value_or(QString()));
    info.modelName = entry("modelName").value_or(entry("model").value_or(QString()));
    info.id = entry("id").value_or(QString());
    info.wifiMac = entry("wifiMac");
    if (auto power = entry("PowerState") ? entry("PowerState") : entry("powerState"))
        info.powerState = power->toLower();
    info.isFrame = entry("FrameTVSupport").value_or(QString()).toLower() == QLatin1String("true");
    return info;
}

QCoro::Task<TVDeviceInfo> TVDeviceInfo::load(
    QString host, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock, int port)
{
    const QUrl url = httpUrl(host, port, QStringLiteral("/api/v2/"));
    auto manager = std::make_shared<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QPointer<QNetworkReply> reply = manager->get(request);
    korvel::CancelToken stop;
    auto registration = stop.onCancel([reply] {
        if (reply)
            reply->abort();
    });
    QByteArray body;
    bool timedOut = false;
    try {
        body = co_await vantrel::withTimeout(
            clock, timeout, QStringLiteral("device info"), download(manager, reply), stop);
    } catch (const FrameError& error) {
        if (error.kind() != FrameError::Kind::timeout)
            throw;
        timedOut = true;
    }
    if (timedOut)
        throw TransportError(TransportError::Kind::timedOut, QStringLiteral("The request timed out."));
    co_return parse(parseAnswer(body));
}

QCoro::Task<TVDeviceInfo> TVDeviceInfo::fetch(
    QString host, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock, int port)
{
    co_return co_await load(std::move(host), timeout, std::move(clock), port);
}

} // namespace vantrel
