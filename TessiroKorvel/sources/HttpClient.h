#pragma once

#include "platform/CancelToken.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The one HTTP client of every source (forecast, feeds, place search, and the
// later calendar, photo-server and page sources), so that every request gets
// the same limits and errors.
//
// Each request runs under a total limit (from the call to the last byte, the wait
// for a connection slot included) and an idle limit (no header or byte
// arrived), both on the injected clock, and reads at most `maxBytes` of body:
// a server that never answers, trickles, or sends without end costs a bounded
// time and memory. At most `connectionsPerHost` requests to one host run at
// once; the rest wait their turn in order. No cookies are kept or sent and
// nothing is cached. TLS certificates are always verified. Redirects are
// followed up to `maxRedirects`, only to http or https and never from https
// to http.
//
// Every failure is an HttpError; any HTTP status is an answer and the caller
// decides what it accepts. Cancelling `cancel` ends the call with Cancelled.
// Main thread only. The client may be destroyed with requests in flight:
// they keep what they need and end.
class HttpClient
{
public:
    struct Limits
    {
        std::chrono::milliseconds total = std::chrono::seconds(30);
        std::chrono::milliseconds idle = std::chrono::seconds(15);
        qint64 maxBytes = 1024 * 1024;
    };

    struct Request
    {
        QUrl url;
        Limits limits;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        QByteArray method = "GET";
        QByteArray body; // sent when not empty, or whenever the method is not GET
    };

    struct Response
    {
        int status = 0;
        QByteArray body;
        QUrl url; // where the answer came from, after redirects
    };

    struct Options
    {
        int connectionsPerHost = 4;
        int maxRedirects = 10;
        // Tells a failed name look-up or connection on a computer without a
        // network apart from one to a host that is down. The default asks the
        // system's network status.
        std::function<bool()> offline;
    };

    explicit HttpClient(std::shared_ptr<Clock> clock);
    HttpClient(std::shared_ptr<Clock> clock, Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QCoro::Task<Response> get(Request request, CancelToken cancel = {});
    // Any method, with the request's body; the same limits as a GET. Redirects
    // of such a request are not followed: their answer is returned as it is.
    QCoro::Task<Response> send(Request request, CancelToken cancel = {});

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace korvel
