#pragma once

#include "frametv/TVAppStatus.h"
#include "platform/Clock.h"

#include <QString>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vantrel {

// The apps of a TV over plain HTTP: the REST interface on port 8001 (state, launch, close) and
// the app server on port 8080 (launch by name with a text payload). No pairing is needed.
// Network failures and time-outs throw TransportError; an app id that is not 1 to 64 letters,
// digits, dots or underscores (or is "." or "..") throws FrameError::unsupported before anything
// is sent.
namespace TVApps {

// Where the TV's HTTP interfaces are; tests point them at a fake TV.
struct Environment
{
    std::shared_ptr<korvel::Clock> clock = korvel::systemClock();
    int restPort = 8001;
    int appServerPort = 8080;
};

bool isValidAppId(const QString& appId);

// GET: the app's state; FrameError::badResponse("app <id>: HTTP <code>") unless the TV answers
// 200 with a JSON object.
QCoro::Task<TVAppStatus> status(
    QString host, QString appId, std::chrono::milliseconds limit, Environment environment = {});
// POST: launches the app. Returns the HTTP status, whatever it is.
QCoro::Task<int> launch(QString host, QString appId, std::chrono::milliseconds limit, Environment environment = {});
// DELETE: closes the app. Returns the HTTP status, whatever it is.
QCoro::Task<int> close(QString host, QString appId, std::chrono::milliseconds limit, Environment environment = {});
// POST of `payload` as UTF-8 text to the app server, the name as one path segment. Returns the
// HTTP status, whatever it is. An empty name, "." or ".." throws FrameError::unsupported.
QCoro::Task<int> launchWithPayload(
    QString host, QString appName, QString payload, std::chrono::milliseconds limit, Environment environment = {});

} // namespace TVApps
} // namespace vantrel
