#pragma once

#include "platform/Clock.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace vantrel {

// What a Samsung TV says about itself over plain HTTP, without pairing.
struct TVDeviceInfo
{
    static constexpr int defaultPort = 8001;

    QString name;
    QString modelName;
    QString id;
    std::optional<QString> wifiMac;
    std::optional<QString> powerState; // lower-case, for example "on" or "standby"
    bool isFrame = false;
    std::map<QString, QString> raw; // every text entry of the "device" object

    // Reads the "device" object of an answer; throws FrameError::badResponse("device info").
    static TVDeviceInfo parse(const nlohmann::json& answer);

    // GET http://host:port/api/v2/ within `timeout`. Throws FrameError
    // ("bad host", "device info"), TransportError, or the JSON reader's error.
    static QCoro::Task<TVDeviceInfo> load(QString host, std::chrono::milliseconds timeout,
        std::shared_ptr<korvel::Clock> clock = korvel::systemClock(), int port = defaultPort);
    static QCoro::Task<TVDeviceInfo> fetch(QString host, std::chrono::milliseconds timeout,
        std::shared_ptr<korvel::Clock> clock = korvel::systemClock(), int port = defaultPort);

    bool operator==(const TVDeviceInfo&) const = default;
};

} // namespace vantrel
