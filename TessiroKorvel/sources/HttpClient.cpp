/*
 * Runs every HTTP request over one QNetworkAccessManager that keeps no cookies and no cache. send
 * checks the address and wraps transfer in the total time limit. transfer first takes a per-host
 * slot from acquireSlot, then starts the reply and watches it with signal handlers that hold only
 * a weak pointer to its Transfer state; these handlers rearm the idle timer and enforce the size
 * cap. When the reply finishes, the recorded reasons for a client abort are checked first, then
 * cancellation, then Qt's error, each turned into an HttpError or Cancelled. Shared outlives the
 * client while any request holds it.
 */
#include "TessiroKorvel/sources/HttpClient.h"

#include "TessiroKorvel/model/KorvelLog.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "platform/Async.h"
#include "platform/Log.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>
#include <deque>
#include <map>

namespace korvel {

namespace {

// Nothing a source fetches needs a session; a jar that keeps nothing also
// sends nothing.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Returning nothing means no cookie is ever sent; returning false reports every received
    // cookie as not stored.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool systemOffline()
{
    // The backend is loaded once per process; where none can load, the system is never reported
    // offline.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// Holds the state that every request of one client shares, held by shared_ptr so that it outlives
// the HttpClient while transfers run.
struct HttpClient::Shared
{
    struct Host
    {
        // Counts the requests holding a slot of this host, including one handed to a waiter that
        // has not yet resumed.
        int running = 0;
        std::deque<Completion<>> waiting;
    };

    std::shared_ptr<Clock> clock;
    Options options;
    std::unique_ptr<QNetworkAccessManager> manager;
    // Only hosts with a running request have an entry; release erases one when its count returns
    // to zero.
    std::map<QString, Host> hosts;

    // Called once per slot. The count stays unchanged when the slot goes straight to a waiter, and
    // drops only when no one is left waiting.
    void release(const QString& host)
    {
        auto it = hosts.find(host);
        if (it == hosts.end())
            return;
        // The slot passes to the first waiter still waiting; a cancelled one has settled already.
        while (!it->second.waiting.empty()) {
            Completion<> next = it->second.waiting.front();
            it->second.waiting.pop_front();
            if (next.resolve())
                return;
        }
        if (--it->second.running == 0)
            hosts.erase(it);
    }
};

namespace {

// Holds one of a host's connection slots until dropped.
class HostSlot
{
public:
    HostSlot(std::shared_ptr<HttpClient::Shared> shared, QString host)
        : m_shared(std::move(shared))
        , m_host(std::move(host))
    {
    }
    // The moved-from slot loses its pointer, so only the last owner's destructor gives the slot
    // back.
    HostSlot(HostSlot&& other) noexcept
        : m_shared(std::exchange(other.m_shared, nullptr))
        , m_host(std::move(other.m_host))
    {
    }
    HostSlot(const HostSlot&) = delete;
    HostSlot& operator=(const HostSlot&) = delete;
    HostSlot& operator=(HostSlot&&) = delete;
    ~HostSlot()
    {
        if (m_shared)
            m_shared->release(m_host);
    }

private:
    std::shared_ptr<HttpClient::Shared> m_shared;
    QString m_host;
};

QCoro::Task<HostSlot> acquireSlot(std::shared_ptr<HttpClient::Shared> shared, QString host, CancelToken stop)
{
    stop.throwIfCancelled();
    HttpClient::Shared::Host& entry = shared->hosts[host];
    // A limit of zero or below still lets one request run at a time.
    if (entry.running < std::max(1, shared->options.connectionsPerHost)) {
        ++entry.running;
        co_return HostSlot(shared, host);
    }
    // When the host is full, the caller queues behind earlier waiters. Cancelling fails this turn,
    // so the await ends in failure and release() skips the turn.
    Completion<> turn;
    entry.waiting.push_back(turn);
    auto registration = stop.onCancel([turn] { turn.fail(Cancelled()); });
    co_await turn; // a slot handed over by release() is ours from here
    // The slot is owned before cancellation is checked, so a turn handed over just as the call was
    // cancelled goes back through the destructor to the next waiter instead of being lost.
    HostSlot slot(shared, host);
    stop.throwIfCancelled();
    co_return slot;
}

// Owned by the transfer coroutine; signal handlers and timers reach it only through weak pointers,
// so one that fires after the call has ended changes nothing. tooLarge and idle record why the
// client aborted the reply, since Qt reports any abort only as a cancelled operation.
struct Transfer
{
    QPointer<QNetworkReply> reply;
    Completion<> finished;
    QByteArray body;
    Timer idleTimer;
    bool tooLarge = false;
    bool idle = false;
};

HttpError networkError(const QNetworkReply& reply, const HttpClient::Options& options)
{
    using Kind = HttpError::Kind;
    // Only the errors that a missing network can also cause ask whether the computer is offline;
    // Options::offline, when set, replaces the system's answer.
    const auto offline = [&] { return options.offline ? options.offline() : systemOffline(); };
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
        return HttpError(offline() ? Kind::offline : Kind::noSuchHost);
    case QNetworkReply::ConnectionRefusedError:
        return HttpError(offline() ? Kind::offline : Kind::refused);
    case QNetworkReply::TimeoutError:
        return HttpError(Kind::timedOut);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return HttpError(offline() ? Kind::offline : Kind::connectionLost);
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError(Kind::notTrusted);
    case QNetworkReply::TooManyRedirectsError:
        return HttpError(Kind::redirectLoop);
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError: // we ask only for http and https, so a redirect led there
        return HttpError(Kind::redirectRefused);
    case QNetworkReply::ProtocolFailure:
        return HttpError::other(QStringLiteral("the server didn't answer in HTTP"));
    default:
        // Qt's own sentences name the address, which is the user's; its error name does not.
        return HttpError::other(QStringLiteral("the request failed: ")
            + QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error())));
    }
}

// Whether the reply holds a whole answer: Qt reports 4xx and 5xx statuses as
// errors of their own, but a dropped or cut-off transfer must not pass as one.
bool isWholeAnswer(const QNetworkReply& reply)
{
    // No status means that no HTTP answer arrived at all.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isNull())
        return false;
    const int error = reply.error();
    // Qt's content and server error ranges, 400 and a proxy's 407 all come with a status, so they
    // are answers for the caller to judge; anything else, an abort included, is a transfer
    // failure.
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError // 400
        || (error == QNetworkReply::ProxyAuthenticationRequiredError && status.toInt() == 407);
}

QCoro::Task<HttpClient::Response> transfer(
    std::shared_ptr<HttpClient::Shared> shared, HttpClient::Request request, CancelToken stop)
{
    // The host is lower-cased so that "Example.org" and "example.org" share one slot count; the
    // slot is held until this coroutine ends, which includes reading the body.
    HostSlot slot = co_await acquireSlot(shared, request.url.host().toLower(), stop);

    QNetworkRequest networkRequest(request.url);
    // Qt's own policy follows only http and https, never from https to http.
    // (Its user-verified policy loses the answer after a second redirect in Qt 6.4.)
    const bool plainGet = request.method == "GET" && request.body.isEmpty();
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        plainGet ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setMaximumRedirectsAllowed(shared->options.maxRedirects);
    // The request always goes to the network, and its answer is never stored.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    auto state = std::make_shared<Transfer>();
    QNetworkReply* reply = plainGet ? shared->manager->get(networkRequest)
                                    : shared->manager->sendCustomRequest(networkRequest, request.method, request.body);
    state->reply = reply;
    const HttpClient::Limits limits = request.limits;
    const std::weak_ptr<Transfer> weak = state;
    // Sets the given reason flag before aborting, so the end of the transfer can tell the client's
    // own abort from a network failure.
    const auto abortWith = [weak](bool Transfer::*flag) {
        if (auto s = weak.lock()) {
            (*s).*flag = true;
            if (s->reply)
                s->reply->abort();
        }
    };
    // Each call schedules a fresh idle deadline, limits.idle from now, in idleTimer. Headers, data
    // and redirects all call it, so only a silent server runs out of time.
    const auto stillActive = [clock = shared->clock, limits, weak, abortWith] {
        if (auto s = weak.lock())
            s->idleTimer = clock->schedule(limits.idle, [abortWith] { abortWith(&Transfer::idle); });
    };
    stillActive();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limits, abortWith, stillActive] {
        stillActive();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A declared length over the cap aborts the transfer before any body is read.
        if (length.isValid() && length.toLongLong() > limits.maxBytes)
            abortWith(&Transfer::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, weak, limits, abortWith, stillActive] {
        auto s = weak.lock();
        if (!s || s->tooLarge)
            return;
        stillActive();
        // Reads at most one byte past the cap. Example: with maxBytes 1,048,576 and 1,048,000
        // bytes held, up to 577 bytes are read, and a body that reaches 1,048,577 proves the
        // answer too long; the body is then dropped to free its memory.
        s->body += reply->read(limits.maxBytes + 1 - s->body.size());
        if (s->body.size() > limits.maxBytes) {
            s->body.clear();
            abortWith(&Transfer::tooLarge);
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, stillActive);
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak] {
        if (auto s = weak.lock())
            s->finished.resolve();
    });
    // Cancelling aborts the reply, which finishes it, so the await below returns and the
    // cancellation is reported after the abort reasons are checked.
    auto registration = stop.onCancel([weak] {
        if (auto s = weak.lock(); s && s->reply)
            s->reply->abort();
    });

    co_await state->finished;
    // Once the handlers are disconnected, nothing else can touch the state; deleteLater keeps the
    // reply alive for the reads below until the event loop runs again.
    state->idleTimer.cancel();
    reply->disconnect();
    reply->deleteLater();

    // The flags are checked before anything else because each client abort also ends Qt's reply
    // with an error; an idle abort therefore reports timedOut, not a lost connection.
    if (state->tooLarge)
        throw HttpError(HttpError::Kind::tooLarge);
    if (state->idle)
        throw HttpError(HttpError::Kind::timedOut);
    // Checked before Qt's error, so an abort caused by `cancel` surfaces as Cancelled rather than
    // as a network error.
    stop.throwIfCancelled();
    if (!isWholeAnswer(*reply))
        throw networkError(*reply, shared->options);
    // Bytes still buffered when the reply finished were never seen by readyRead, so the cap is
    // checked again.
    state->body += reply->readAll();
    if (state->body.size() > limits.maxBytes)
        throw HttpError(HttpError::Kind::tooLarge);
    // Qt takes a connection closed before the announced length as the end of the
    // body; a cut-off answer must not pass for a whole one. (A compressed body's
    // length counts the compressed bytes, which the decoder checks instead.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // Example: a Content-Length of 5000 with no encoding and only 3200 bytes read fails as
    // connectionLost.
    if (announced.isValid() && (encoding.isEmpty() || encoding == "identity")
        && state->body.size() != announced.toLongLong())
        throw HttpError(HttpError::Kind::connectionLost);

    HttpClient::Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = std::move(state->body);
    response.url = reply->url();
    co_return response;
}

} // namespace

HttpClient::HttpClient(std::shared_ptr<Clock> clock)
    : HttpClient(std::move(clock), Options())
{
}

HttpClient::HttpClient(std::shared_ptr<Clock> clock, Options options)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->clock = std::move(clock);
    m_shared->options = std::move(options);
    m_shared->manager = std::make_unique<QNetworkAccessManager>();
    // The manager takes ownership of the jar.
    m_shared->manager->setCookieJar(new NoCookies);
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpClient::Response> HttpClient::get(Request request, CancelToken cancel)
{
    // Overrides any method the caller set, so get always sends GET.
    request.method = "GET";
    return send(std::move(request), std::move(cancel));
}

QCoro::Task<HttpClient::Response> HttpClient::send(Request request, CancelToken cancel)
{
    if (!request.url.isValid() || !isWebScheme(request.url) || request.url.host().isEmpty())
        throw HttpError::badAddress();
    std::shared_ptr<Shared> shared = m_shared; // the call may outlive the client
    const QString shown = log::redact(request.url.toString());
    const QByteArray method = request.method;
    const auto total = request.limits.total;
    // The same `stop` goes to both the transfer and withTimeout, which ties the total limit and
    // the caller's `cancel` to one abort of the transfer.
    CancelToken stop;
    try {
        Response response = co_await withTimeout(shared->clock, total, QStringLiteral("HTTP answer"),
            transfer(shared, std::move(request), stop), stop, cancel);
        qCDebug(lcKorvel) << method.constData() << shown << "answered" << response.status << "with"
                          << response.body.size() << "bytes";
        co_return response;
    } catch (const TimedOut&) {
        qCWarning(lcKorvel) << method.constData() << shown << "ran out of time";
        throw HttpError(HttpError::Kind::timedOut);
    } catch (const HttpError& error) {
        qCWarning(lcKorvel) << method.constData() << shown << "failed:" << error.description();
        throw;
    }
}

} // namespace korvel
