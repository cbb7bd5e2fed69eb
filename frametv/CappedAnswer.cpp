/*
 * Sends one plain HTTP request to a TV and reads its whole answer, refusing bodies over
 * CappedAnswer::maxSize and bounding the wait with a time limit. fetch builds a manager with no
 * proxy and lets the caller's callback create the reply. receive then waits for that reply to
 * finish inside withTimeout. When the limit passes, the cancelled token aborts the reply and the
 * time-out is re-thrown as a TransportError.
 */
#include "frametv/CappedAnswer.h"

#include "frametv/FrameError.h"
#include "frametv/TimeLimit.h"
#include "frametv/TransportError.h"
#include "platform/Completion.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

namespace vantrel {
namespace {

QCoro::Task<CappedAnswer> receive(
    std::shared_ptr<QNetworkAccessManager> manager, QPointer<QNetworkReply> reply, QString tooLarge)
{
    (void)manager; // held so the reply's manager outlives a timed-out request
    korvel::Completion<> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.resolve(); });
    // Checks both the bytes received so far and the announced total, so a reply announcing 2 MB is
    // aborted before its body arrives. The property marks the abort as a size refusal.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > CappedAnswer::maxSize || total > CappedAnswer::maxSize) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    co_await finished;
    if (!reply)
        throw TransportError(TransportError::Kind::other, QStringLiteral("Operation canceled"));
    // Checked before the status so that a size abort is reported as a bad response rather than as
    // a transport failure.
    if (reply->property("tooLarge").toBool())
        throw FrameError::badResponse(tooLarge);
    // Any HTTP status is an answer: the caller reads it, and error pages of a TV still describe it.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came back at all; fromReply turns the reply's network error
    // into the thrown error.
    if (status.isNull())
        throw TransportError::fromReply(*reply);
    co_return CappedAnswer { status.toInt(), reply->readAll() };
}

} // namespace

QCoro::Task<CappedAnswer> CappedAnswer::fetch(std::function<QNetworkReply*(QNetworkAccessManager&)> send,
    std::chrono::milliseconds limit, std::shared_ptr<korvel::Clock> clock, QString what)
{
    auto manager = std::make_shared<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    QPointer<QNetworkReply> reply = send(*manager);
    korvel::CancelToken stop;
    auto registration = stop.onCancel([reply] {
        if (reply)
            reply->abort();
    });
    CappedAnswer answer;
    bool timedOut = false;
    try {
        answer = co_await vantrel::withTimeout(std::move(clock), limit, what, receive(manager, reply, what), stop);
    } catch (const FrameError& error) {
        if (error.kind() != FrameError::Kind::timeout)
            throw;
        timedOut = true;
    }
    // Only the time-out kind is converted; any other FrameError, such as the size refusal, passes
    // through unchanged.
    if (timedOut)
        throw TransportError(TransportError::Kind::timedOut, QStringLiteral("The request timed out."));
    co_return answer;
}

} // namespace vantrel
