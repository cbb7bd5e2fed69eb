/*
 * Reads what a TV says about itself at /api/v2/. load fetches the body through CappedAnswer with a
 * time limit, parseAnswer turns it into JSON, and parse copies every text entry of "device" into
 * raw before picking the named fields out of that map. fetch only awaits load.
 */
#include "TVDeviceInfo.h"

#include "CappedAnswer.h"
#include "FrameError.h"
#include "TvAddress.h"

#include "platform/JsonCodec.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vantrel {
namespace {

nlohmann::json parseAnswer(const QByteArray& body)
{
    // A body the JSON reader rejects becomes badResponse("device info").
    try {
        return nlohmann::json(korvel::parseJson(body));
    } catch (const korvel::JsonError&) {
        throw FrameError::badResponse(QStringLiteral("device info"));
    }
}

// &quot; is replaced before &amp;, so "&amp;quot;" becomes "&quot;" and is not decoded twice.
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
    // The contains check comes first, so the const lookup of "device" below always finds the
    // member.
    if (!answer.is_object() || !answer.contains("device") || !answer["device"].is_object())
        throw FrameError::badResponse(QStringLiteral("device info"));
    TVDeviceInfo info;
    for (const auto& [key, value] : answer["device"].items()) {
        // Numbers, booleans and nested objects are dropped here, and so are missing from every
        // field below.
        if (value.is_string())
            info.raw[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
    }
    auto entry = [&](const char* key) -> std::optional<QString> {
        auto it = info.raw.find(QString::fromLatin1(key));
        return it == info.raw.end() ? std::nullopt : std::optional(it->second);
    };
    info.name = entityDecoded(entry("name").value_or(QString()));
    // Falls back to "model", then to an empty name.
    info.modelName = entry("modelName").value_or(entry("model").value_or(QString()));
    info.id = entry("id").value_or(QString());
    info.wifiMac = entry("wifiMac");
    // "PowerState" wins when both spellings exist; "Standby" is stored as "standby", and with
    // neither present powerState stays empty.
    if (auto power = entry("PowerState") ? entry("PowerState") : entry("powerState"))
        info.powerState = power->toLower();
    // Only the text "true" in any letter case counts; "1" or a missing entry leaves isFrame false.
    info.isFrame = entry("FrameTVSupport").value_or(QString()).toLower() == QLatin1String("true");
    return info;
}

QCoro::Task<TVDeviceInfo> TVDeviceInfo::load(
    QString host, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock, int port)
{
    const QUrl url = httpUrl(host, port, QStringLiteral("/api/v2/"));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const CappedAnswer answer
        = co_await CappedAnswer::fetch([request](QNetworkAccessManager& manager) { return manager.get(request); },
            timeout, std::move(clock), QStringLiteral("device info"));
    // The HTTP status is not checked: any body that parses and holds a "device" object is
    // accepted.
    co_return parse(parseAnswer(answer.body));
}

QCoro::Task<TVDeviceInfo> TVDeviceInfo::fetch(
    QString host, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock, int port)
{
    co_return co_await load(std::move(host), timeout, std::move(clock), port);
}

} // namespace vantrel
