#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantrel {

// The answer of a TV to one plain HTTP request, read whole up to `maxSize`.
struct CappedAnswer
{
    // What a TV says over plain HTTP (its description, an app's state) is a few hundred
    // bytes; more is not a TV talking.
    static constexpr qint64 maxSize = 1024 * 1024;

    int status = 0;
    QByteArray body;

    // Sends the request `send` makes on a manager of its own (no proxy) and reads the answer
    // of any HTTP status, all within `limit`. Throws TransportError (no HTTP answer, or the
    // limit ran out) or FrameError::badResponse(what) for an answer over `maxSize`.
    static QCoro::Task<CappedAnswer> fetch(std::function<QNetworkReply*(QNetworkAccessManager&)> send,
        std::chrono::milliseconds limit, std::shared_ptr<korvel::Clock> clock, QString what);
};

} // namespace vantrel
