// ArtConnection::sendImage: one picture into the art store, over the side
// socket or, on art API 0.97, inside one binary message.

#include "ArtConnectionImpl.h"
#include "D2DSocket.h"
#include "ReplyValues.h"

#include "platform/Async.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace vantrel {

using namespace std::chrono_literals;

namespace {

// Lower-cases the type and folds "jpeg" into "jpg", so "JPEG" and "Jpeg" both become "jpg".
QString normalisedFileType(const QString& fileType)
{
    const QString lower = fileType.toLower();
    return lower == QLatin1String("jpeg") ? QStringLiteral("jpg") : lower;
}

// The local wall-clock time in Gregorian digits, whatever the user's locale.
QString imageDateText(const QDateTime& date)
{
    // Converts to local time first, then formats with fixed widths and zero padding as
    // year:month:day hour:minute:second.
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    return QString::asprintf(
        "%04d:%02d:%02d %02d:%02d:%02d", day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second());
}

// Throws badResponse when the image_added reply has no content_id text.
QString contentIdOf(const nlohmann::json& answer)
{
    auto id = reply::text(answer, "content_id");
    if (!id)
        throw FrameError::badResponse(QStringLiteral("image_added"));
    return *id;
}

QByteArray bigEndian32(quint32 value)
{
    // Four bytes, most significant first: a length of 300 gives 00 00 01 2C.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

QCoro::Task<QString> ArtConnection::Impl::sendImage(
    QByteArray data, QString fileType, QString matteId, QString portraitMatteId, QDateTime imageDate, int retries)
{
    // Holds a shared reference, so the Impl stays alive across suspensions even if its owner lets
    // go.
    auto self = shared_from_this();
    // A negative count acts as zero: one attempt and no retry.
    retries = std::max(retries, 0);
    // Each attempt starts from a closed connection; close() also runs after every failure.
    close();
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            // A successful attempt ends the coroutine at once; any exception is kept so it can be
            // rethrown once retries run out.
            co_return co_await uploadAttempt(data, fileType, matteId, portraitMatteId, imageDate);
        } catch (...) {
            failure = std::current_exception();
        }
        close();
        // With retries 2 the attempts are 0, 1 and 2, and the failure of attempt 2 is rethrown.
        if (attempt >= retries)
            std::rethrow_exception(failure);
        bool closed = false;
        try {
            // Rests 1.5 s on the injected clock; the wait ends early with Cancelled when `closing`
            // fires.
            co_await korvel::sleep(context.clock, 1500ms, closing);
        } catch (const korvel::Cancelled&) {
            closed = true;
        }
        // Closed by its owner while resting: the upload is over.
        if (closed)
            std::rethrow_exception(failure);
        close();
    }
}

QCoro::Task<QString> ArtConnection::Impl::uploadAttempt(
    QByteArray data, QString fileType, QString matteId, QString portraitMatteId, QDateTime imageDate)
{
    auto self = shared_from_this();
    co_await connect();
    const QString type = normalisedFileType(fileType);
    const QString id = newRequestId();
    std::optional<QString> version;
    // A failing version query is not fatal: version stays empty and the side-socket path below
    // runs.
    try {
        version = co_await apiVersion();
    } catch (const std::exception&) {
        // Without a version the side socket is the way in.
    }

    // Art API 0.97 takes the picture inside one binary message instead of over a side socket.
    if (version == QLatin1String("0.97")) {
        // On this path the file type is upper-case, with jpg spelled JPEG.
        const nlohmann::json fields = {
            { "request", "send_image" },
            { "file_type", type == QLatin1String("jpg") ? std::string("JPEG") : type.toUpper().toStdString() },
            { "matte_id", matteId.toStdString() },
            { "id", id.toStdString() },
        };
        const nlohmann::json envelope = {
            { "method", "ms.channel.emit" },
            { "params",
                { { "event", "art_app_request" }, { "to", "host" }, { "data", jsonMessage(fields).toStdString() } } },
        };
        const QByteArray header = jsonMessage(envelope).toUtf8();
        // The header's length travels in two bytes, so the header may not exceed 65535 bytes.
        if (header.size() > 65535)
            throw FrameError::badResponse(QStringLiteral("upload header too large"));
        // Layout: 2-byte big-endian header length, the JSON header, then the image bytes.
        QByteArray message(2, Qt::Uninitialized);
        qToBigEndian(quint16(header.size()), message.data());
        message += header;
        message += data;
        co_await sendBinary(std::move(message));
        co_return contentIdOf(co_await awaitReply(id, QStringLiteral("image_added"), 90s));
    }

    // connection_id is a random 32-bit number from the system generator.
    const nlohmann::json fields = {
        { "request", "send_image" },
        { "file_type", type.toStdString() },
        { "file_size", data.size() },
        { "image_date", imageDateText(imageDate).toStdString() },
        { "matte_id", matteId.toStdString() },
        { "portrait_matte_id", portraitMatteId.toStdString() },
        { "conn_info",
            { { "d2d_mode", "socket" }, { "connection_id", QRandomGenerator::system()->generate() },
                { "id", id.toStdString() } } },
    };
    co_await requestWithTransfer(id, fields);
    // The TV answers ready_to_use with where to send the file, and it gets 15 s to do so.
    const auto ready = co_await awaitReply(id, QStringLiteral("ready_to_use"), 15s);

    const auto info = reply::nested(ready, "conn_info");
    const auto ip = info ? reply::text(*info, "ip") : std::nullopt;
    const auto port = info ? reply::wholeNumber(*info, "port") : std::nullopt;
    const auto key = info ? reply::text(*info, "key") : std::nullopt;
    // A reply missing any of ip, port or key cannot be used for the transfer.
    if (!info || !info->is_object() || !ip || !port || !key)
        throw FrameError::badResponse(QStringLiteral("conn_info"));
    const auto secured = info->find("secured");
    // TLS is used only when "secured" is present and is the boolean true; anything else means a
    // plain connection.
    const bool tls = secured != info->end() && secured->is_boolean() && secured->get<bool>();

    const nlohmann::json header = {
        { "num", 0 },
        { "total", 1 },
        { "fileLength", data.size() },
        { "fileName", "image" },
        { "fileType", type.toStdString() },
        { "secKey", key->toStdString() },
        { "version", "0.0.1" },
    };
    const QByteArray headerText = jsonText(header).toUtf8();
    // Packet: 4-byte big-endian length of the header text, the header, then the image.
    QByteArray packet = bigEndian32(quint32(headerText.size())) + headerText + data;
    // The address the TV supplied goes through checkSideAddress before any connection to it is
    // made.
    checkSideAddress(*ip);
    // Hands D2DSocket::send a 30 s duration and the injected clock.
    co_await D2DSocket::send(std::move(packet), *ip, *port, tls, 30s, context.clock);
    // Any "image_added" will do: the TV does not always repeat the request id.
    co_return contentIdOf(co_await awaitReply(std::nullopt, QStringLiteral("image_added"), 90s));
}

} // namespace vantrel
