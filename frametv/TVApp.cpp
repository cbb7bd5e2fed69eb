/*
 * Forwards each call unchanged to the matching TVApps function, so app-id checks, URL building,
 * the time limit and every error come from there.
 */
#include "TVApp.h"

namespace vantrel::TVApp {

QCoro::Task<int> close(QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment)
{
    return TVApps::close(std::move(host), std::move(appId), limit, std::move(environment));
}

QCoro::Task<int> launch(QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment)
{
    return TVApps::launch(std::move(host), std::move(appId), limit, std::move(environment));
}

// Like TVApps::status, this throws badResponse unless the TV answers 200 with a JSON object.
QCoro::Task<TVAppStatus> status(
    QString host, QString appId, std::chrono::milliseconds limit, TVApps::Environment environment)
{
    return TVApps::status(std::move(host), std::move(appId), limit, std::move(environment));
}

} // namespace vantrel::TVApp
