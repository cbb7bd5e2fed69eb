#pragma once

#include "frametv/TVApps.h"

namespace vantrel {

// App ids the library knows, and the REST calls on one app by id.
namespace TVApp {

inline const QString appleTV = QStringLiteral("3201807016597");
inline const QString disneyPlus = QStringLiteral("3201901017640");
inline const QString netflix = QStringLiteral("3201907018807");
inline const QString primeVideo = QStringLiteral("3201910019365");
inline const QString youTube = QStringLiteral("111299001912");
inline const QString spotify = QStringLiteral("3201606009684");

// The same as TVApps::close, TVApps::launch and TVApps::status.
QCoro::Task<int> close(
    QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment = {});
QCoro::Task<int> launch(
    QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment = {});
QCoro::Task<TVAppStatus> status(
    QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment = {});

} // namespace TVApp
} // namespace vantrel
