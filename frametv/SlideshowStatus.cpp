/*
 * Reads slideshow status replies and holds the Art Mode slideshow requests of ArtConnection::Impl.
 * setSlideshow checks the interval against offeredMinutes and sends the setter. It then reads the
 * status back with get_slideshow_status and SlideshowStatus::parse, until the status matches or
 * two reads have failed to match.
 */
#include "SlideshowStatus.h"

#include "ReplyValues.h"

namespace vantrel {

const std::vector<qint64> SlideshowStatus::offeredMinutes = { 3, 15, 60, 720, 1440, 10080 };

SlideshowStatus SlideshowStatus::parse(const nlohmann::json& reply)
{
    SlideshowStatus status;
    // Only a text counts; a JSON number here means off.
    status.minutes = reply::parseInteger(reply::text(reply, "value").value_or(QStringLiteral("off")));
    // Any other type, or none, means in order.
    status.shuffle = reply::text(reply, "type") == QStringLiteral("shuffleslideshow");
    status.categoryID = reply::text(reply, "category_id").value_or(QString());
    return status;
}

} // namespace vantrel

// The slideshow requests of ArtConnection.

#include "ArtConnectionImpl.h"

#include "platform/Async.h"

#include <QStringList>

namespace vantrel {

using namespace std::chrono_literals;

QCoro::Task<SlideshowStatus> ArtConnection::Impl::slideshowStatus()
{
    auto self = shared_from_this();
    const auto answer = co_await request(QStringLiteral("get_slideshow_status"), nlohmann::json::object(), {}, {});
    co_return SlideshowStatus::parse(answer);
}

QCoro::Task<SlideshowStatus> ArtConnection::Impl::setSlideshow(
    std::optional<qint64> minutes, bool shuffle, QString categoryId)
{
    auto self = shared_from_this();
    const auto& offered = SlideshowStatus::offeredMinutes;
    // An interval not offered fails before anything is sent, e.g. 30 gives "a 30-minute slideshow
    // (the TV offers [3, 15, 60, 720, 1440, 10080])".
    if (minutes && std::find(offered.begin(), offered.end(), *minutes) == offered.end()) {
        QStringList list;
        for (qint64 value : offered)
            list << QString::number(value);
        throw FrameError::unsupported(QStringLiteral("a %1-minute slideshow (the TV offers [%2])")
                                          .arg(QString::number(*minutes), list.join(QStringLiteral(", "))));
    }
    const nlohmann::json fields = {
        { "request", "set_slideshow_status" },
        { "value", minutes ? QString::number(*minutes).toStdString() : std::string("off") },
        { "category_id", categoryId.toStdString() },
        { "type", shuffle ? "shuffleslideshow" : "slideshow" },
    };
    co_await requestWithTransfer(newRequestId(), fields);
    // The TV answers the setter before it has applied it; read it back instead.
    for (auto delay : { 1000ms, 2500ms }) {
        bool closed = false;
        try {
            // The wait ends early when `closing` is cancelled, which is reported as interrupted.
            co_await korvel::sleep(context.clock, delay, closing);
        } catch (const korvel::Cancelled&) {
            closed = true;
        }
        if (closed)
            throw FrameError::interrupted(korvel::SocketError::cancelled().text());
        // Reconnects when needed before each read-back.
        co_await connect();
        const QString readId = newRequestId();
        nlohmann::json readBack = { { "request", "get_slideshow_status" }, { "id", readId.toStdString() },
            { "request_id", readId.toStdString() } };
        co_await emitRequest(std::move(readBack));
        const SlideshowStatus status = SlideshowStatus::parse(co_await awaitReply(readId, {}, {}));
        // Off is confirmed by minutes alone; on needs interval, order and category all to match.
        if (!minutes && !status.minutes)
            co_return status;
        if (minutes && status.minutes == minutes && status.shuffle == shuffle && status.categoryID == categoryId)
            co_return status;
    }
    // Both read-backs, after 1 s and then 2.5 s more, still differed from the request.
    throw FrameError::tvError(QStringLiteral("set_slideshow_status"), std::nullopt);
}

} // namespace vantrel
