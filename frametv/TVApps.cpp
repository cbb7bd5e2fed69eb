/*
 * Sends plain HTTP requests to a TV's REST port and app-server port. Each public call checks its
 * input and builds the URL first, then goes through httpRequest, which hands a send-lambda to
 * CappedAnswer::fetch with the caller's limit and clock. launch, close and launchWithPayload
 * return whatever status the TV gives; status alone insists on a 200 with a JSON object and parses
 * it into a TVAppStatus.
 */
#include "TVApps.h"

#include "frametv/CappedAnswer.h"
#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/TvAddress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace vantrel::TVApps {
namespace {

// One plain HTTP request to the TV; the caller's limit covers the whole exchange.
QCoro::Task<CappedAnswer> httpRequest(QByteArray method, QUrl url, std::optional<QByteArray> body,
    QByteArray contentType, std::chrono::milliseconds limit, std::shared_ptr<korvel::Clock> clock, QString what)
{
    QNetworkRequest request(url);
    // Forces a real request, so a cached answer cannot stand in for the TV's current state.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A TV answers itself; a redirect would send the request to another machine.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A Content-Type is set only when there is a body; an empty contentType falls back to
    // "text/plain".
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType.isEmpty() ? "text/plain" : contentType);
    // The lambda holds copies of request, method and body so fetch can call it later with its own
    // manager; a missing body goes out as an empty byte array.
    return CappedAnswer::fetch(
        [request, method, body](QNetworkAccessManager& manager) {
            return manager.sendCustomRequest(request, method, body.value_or(QByteArray()));
        },
        limit, std::move(clock), std::move(what));
}

void checkAppId(const QString& appId)
{
    if (!isValidAppId(appId))
        throw FrameError::unsupported(QStringLiteral("app id (1 to 64 letters, digits, dots or underscores)"));
}

QUrl url(const QString& host, int port, const QString& path)
{
    // Any FrameError from httpUrl is turned into connectionFailed naming the full attempted URL,
    // so callers see one error kind for a bad host or port.
    try {
        return httpUrl(host, port, path);
    } catch (const FrameError&) {
        throw FrameError::connectionFailed(QStringLiteral("bad URL http://%1:%2%3").arg(host).arg(port).arg(path));
    }
}

QUrl restUrl(const QString& host, const QString& appId, const Environment& environment)
{
    // The id is checked before it is joined to the path, so an id such as "../x" never reaches a
    // URL.
    checkAppId(appId);
    return url(host, environment.restPort, QStringLiteral("/api/v2/applications/") + appId);
}

// Shared by launch and close: no body, and the status is returned unchecked, so a 404 for an
// unknown app comes back as 404, not as an error.
QCoro::Task<int> restCall(
    QByteArray method, QString host, QString appId, std::chrono::milliseconds limit, Environment environment)
{
    const QUrl address = restUrl(host, appId, environment);
    const CappedAnswer answer = co_await httpRequest(
        method, address, std::nullopt, {}, limit, environment.clock, QStringLiteral("app ") + appId);
    co_return answer.status;
}

} // namespace

bool isValidAppId(const QString& appId)
{
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z._]{1,64}$"));
    // A dot segment would climb out of the applications path.
    return allowed.match(appId).hasMatch() && appId != QLatin1String(".") && appId != QLatin1String("..");
}

QCoro::Task<TVAppStatus> status(QString host, QString appId, std::chrono::milliseconds limit, Environment environment)
{
    const QUrl address = restUrl(host, appId, environment);
    const QString what = QStringLiteral("app ") + appId;
    const CappedAnswer answer = co_await httpRequest("GET", address, std::nullopt, {}, limit, environment.clock, what);
    std::optional<nlohmann::json> object;
    // Any status but 200 leaves object empty, so even a 204 throws badResponse; so does a 200
    // whose body is an array or other non-object.
    if (answer.status == 200)
        object = reply::parsed(std::string_view(answer.body.constData(), std::size_t(answer.body.size())));
    if (!object || !object->is_object())
        throw FrameError::badResponse(QStringLiteral("%1: HTTP %2").arg(what).arg(answer.status));
    co_return TVAppStatus::parse(*object, appId);
}

QCoro::Task<int> launch(QString host, QString appId, std::chrono::milliseconds limit, Environment environment)
{
    return restCall("POST", std::move(host), std::move(appId), limit, std::move(environment));
}

QCoro::Task<int> close(QString host, QString appId, std::chrono::milliseconds limit, Environment environment)
{
    return restCall("DELETE", std::move(host), std::move(appId), limit, std::move(environment));
}

QCoro::Task<int> launchWithPayload(
    QString host, QString appName, QString payload, std::chrono::milliseconds limit, Environment environment)
{
    // Unlike an app id, a name may hold any characters; only empty, "." and ".." are refused.
    if (appName.isEmpty() || appName == QLatin1String(".") || appName == QLatin1String(".."))
        throw FrameError::unsupported(QStringLiteral("app name"));
    // One path segment: a "/", "?" or "#" in the name is encoded, never read as URL syntax.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(appName));
    QUrl address = url(host, environment.appServerPort, QStringLiteral("/ws/apps/"));
    // The host and port were checked above; StrictMode takes the already-encoded segment as it
    // stands and marks the URL invalid on a disallowed character instead of repairing it, which
    // the next check catches.
    address.setPath(QStringLiteral("/ws/apps/") + segment, QUrl::StrictMode);
    if (!address.isValid())
        throw FrameError::connectionFailed(QStringLiteral("bad URL ") + address.toString());
    const CappedAnswer answer = co_await httpRequest("POST", address, payload.toUtf8(), "text/plain; charset=utf-8",
        limit, environment.clock, QStringLiteral("app server"));
    co_return answer.status;
}

} // namespace vantrel::TVApps
