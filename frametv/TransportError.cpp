/*
 * Turns a failed QNetworkReply into a TransportError: the reply's error code picks the kind, and
 * its errorString() becomes the text.
 */
#include "frametv/TransportError.h"

#include <QNetworkReply>

namespace vantrel {

TransportError TransportError::fromReply(const QNetworkReply& reply)
{
    // Every error code without a case below, such as a proxy or SSL error, stays Kind::other.
    Kind kind = Kind::other;
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
        kind = Kind::timedOut;
        break;
    case QNetworkReply::ConnectionRefusedError:
        kind = Kind::cannotConnectToHost;
        break;
    case QNetworkReply::RemoteHostClosedError:
        kind = Kind::networkConnectionLost;
        break;
    case QNetworkReply::HostNotFoundError:
        kind = Kind::cannotFindHost;
        break;
    default:
        break;
    }
    return TransportError(kind, reply.errorString());
}

} // namespace vantrel
