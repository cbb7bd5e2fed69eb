// The art-store requests of ArtConnection: thin wrappers around one request each.

#include "ArtConnectionImpl.h"
#include "D2DSocket.h"
#include "ReplyValues.h"

#include <QRandomGenerator>

namespace vantrel {

using namespace std::chrono_literals;

namespace {

// Wraps each id as {"content_id": id}, the list form that delete and thumbnail requests send; no
// ids give [].
nlohmann::json contentIdList(const QStringList& ids)
{
    nlohmann::json list = nlohmann::json::array();
    for (const QString& id : ids)
        list.push_back({ { "content_id", id.toStdString() } });
    return list;
}

// A list of objects in either form, or nothing.
std::optional<nlohmann::json> objectList(const nlohmann::json& reply, const char* key)
{
    auto value = reply::nested(reply, key);
    // One element that is not an object rejects the whole list, so callers never see a partial
    // list.
    if (!value || !value->is_array())
        return std::nullopt;
    for (const auto& entry : *value) {
        if (!entry.is_object())
            return std::nullopt;
    }
    return value;
}

// Turns each object into a key-to-text map through reply::asText. No list gives an empty vector,
// so matteList returns empty lists rather than failing.
std::vector<std::map<QString, QString>> textMaps(const std::optional<nlohmann::json>& list)
{
    std::vector<std::map<QString, QString>> maps;
    if (!list)
        return maps;
    for (const auto& entry : *list) {
        std::map<QString, QString> map;
        for (auto it = entry.begin(); it != entry.end(); ++it)
            map[QString::fromStdString(it.key())] = reply::asText(it.value());
        maps.push_back(std::move(map));
    }
    return maps;
}

// The conn_info for a side-socket transfer: socket mode, a random 32-bit connection id from the
// system generator, and the request id.
nlohmann::json connectionInfo(const QString& id)
{
    return { { "d2d_mode", "socket" }, { "connection_id", QRandomGenerator::system()->generate() },
        { "id", id.toStdString() } };
}

} // namespace

QCoro::Task<bool> ArtConnection::Impl::artModeStatus()
{
    auto self = shared_from_this();
    const auto answer = co_await request(QStringLiteral("get_artmode_status"), nlohmann::json::object(), {}, {});
    // When reply::text gives nothing, the empty string fails the test, so the result is false.
    // "ON" and "on" both count as on.
    co_return reply::text(answer, "value").value_or(QString()).toLower() == QLatin1String("on");
}

QCoro::Task<> ArtConnection::Impl::setArtMode(bool on)
{
    auto self = shared_from_this();
    nlohmann::json fields = { { "value", on ? "on" : "off" } };
    co_await request(QStringLiteral("set_artmode_status"), std::move(fields), {}, {});
}

QCoro::Task<std::vector<ArtItem>> ArtConnection::Impl::contentList(std::optional<QString> category)
{
    auto self = shared_from_this();
    nlohmann::json fields = nlohmann::json::object();
    if (category)
        fields["category"] = category->toStdString();
    const auto answer = co_await request(QStringLiteral("get_content_list"), std::move(fields), {}, {});
    const auto list = objectList(answer, "content_list");
    // Here a reply without a list of objects under content_list is an error, unlike deleteImages,
    // which returns false.
    if (!list)
        throw FrameError::badResponse(QStringLiteral("content_list"));
    std::vector<ArtItem> items;
    for (const auto& entry : *list) {
        auto item = ArtItem::parse(entry);
        if (!item)
            continue;
        // The reply is filtered on this side too: when a category was asked for, items with
        // another category or with none are dropped.
        if (category && item->categoryId != category)
            continue;
        items.push_back(std::move(*item));
    }
    co_return items;
}

QCoro::Task<std::optional<ArtItem>> ArtConnection::Impl::currentArtwork()
{
    auto self = shared_from_this();
    const auto answer = co_await request(QStringLiteral("get_current_artwork"), nlohmann::json::object(), {}, {});
    // The whole answer is the artwork entry; an answer without a content id yields nothing rather
    // than an error.
    co_return ArtItem::parse(answer);
}

QCoro::Task<MatteCatalog> ArtConnection::Impl::matteList()
{
    auto self = shared_from_this();
    const auto answer = co_await request(QStringLiteral("get_matte_list"), nlohmann::json::object(), {}, {});
    // The key's presence alone decides, so a malformed matte_type_list leaves the types empty
    // instead of falling back to matte_list.
    const char* typesKey = answer.contains("matte_type_list") ? "matte_type_list" : "matte_list";
    co_return MatteCatalog { textMaps(objectList(answer, typesKey)), textMaps(objectList(answer, "matte_color_list")) };
}

QCoro::Task<> ArtConnection::Impl::selectImage(QString contentId, std::optional<QString> category, bool show)
{
    auto self = shared_from_this();
    nlohmann::json fields = {
        { "content_id", contentId.toStdString() },
        { "category_id", category ? nlohmann::json(category->toStdString()) : nlohmann::json(nullptr) },
        { "show", show },
    };
    co_await request(QStringLiteral("select_image"), std::move(fields), {}, {});
}

QCoro::Task<> ArtConnection::Impl::changeMatte(
    QString contentId, QString matteId, std::optional<QString> portraitMatteId)
{
    auto self = shared_from_this();
    nlohmann::json fields = { { "content_id", contentId.toStdString() }, { "matte_id", matteId.toStdString() } };
    if (portraitMatteId)
        fields["portrait_matte_id"] = portraitMatteId->toStdString();
    co_await request(QStringLiteral("change_matte"), std::move(fields), {}, {});
}

QCoro::Task<bool> ArtConnection::Impl::deleteImages(QStringList contentIds)
{
    auto self = shared_from_this();
    nlohmann::json fields = { { "content_id_list", contentIdList(contentIds) } };
    const auto answer = co_await request(QStringLiteral("delete_image_list"), std::move(fields), {}, {});
    const auto list = objectList(answer, "content_id_list");
    if (!list)
        co_return false;
    QStringList confirmed;
    for (const auto& entry : *list) {
        if (auto id = reply::text(entry, "content_id"))
            confirmed << *id;
    }
    // Order and count matter: asking for [a, b] and getting [b, a] back returns false, and so does
    // a duplicate or an extra id.
    co_return confirmed == contentIds;
}

QCoro::Task<std::map<QString, QByteArray>> ArtConnection::Impl::thumbnails(QStringList contentIds)
{
    auto self = shared_from_this();
    std::map<QString, QByteArray> pictures;
    // With nothing to ask for, it returns without connecting.
    if (contentIds.isEmpty())
        co_return pictures;
    co_await connect();
    const QString id = newRequestId();
    nlohmann::json fields = {
        { "request", "get_thumbnail_list" },
        { "content_id_list", contentIdList(contentIds) },
        { "conn_info", connectionInfo(id) },
    };
    co_await requestWithTransfer(id, std::move(fields));
    // The answer is awaited by the same id given to requestWithTransfer, with the default event
    // filter and timeout.
    const auto answer = co_await awaitReply(id, {}, {});

    // Inline binary bytes are used only when one id was requested, and are filed under that id.
    // With several ids, such an answer goes on to the conn_info path.
    if (answer.contains("binary") && answer["binary"].is_binary() && contentIds.size() == 1) {
        const auto& bytes = answer["binary"].get_binary();
        pictures[contentIds.front()] = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        co_return pictures;
    }

    const auto info = reply::nested(answer, "conn_info");
    const auto ip = info ? reply::text(*info, "ip") : std::nullopt;
    const auto port = info ? reply::wholeNumber(*info, "port") : std::nullopt;
    // The side socket needs an object conn_info with a text ip and a whole-number port; any
    // missing piece makes the answer a bad response.
    if (!info || !info->is_object() || !ip || !port)
        throw FrameError::badResponse(QStringLiteral("conn_info"));
    const auto secured = info->find("secured");
    // TLS is used only when secured is a JSON true; a missing value or a string such as "true"
    // gives false.
    const bool tls = secured != info->end() && secured->is_boolean() && secured->get<bool>();

    // Placed before receiveFiles, so the address is checked before any side connection is made.
    checkSideAddress(*ip);
    const auto files = co_await D2DSocket::receiveFiles(*ip, *port, tls, 30s, context.clock);
    for (const auto& file : files)
        pictures[file.name.section(QLatin1Char('.'), 0, 0)] = file.data;
    co_return pictures;
}

QCoro::Task<> ArtConnection::Impl::setSlideshowOrRotation(qint64 minutes, bool shuffle, QString categoryId)
{
    auto self = shared_from_this();
    const nlohmann::json fields = {
        { "value", QString::number(minutes).toStdString() },
        { "category_id", categoryId.toStdString() },
        { "sub_category_id", "" },
        { "type", shuffle ? "shuffleslideshow" : "slideshow" },
    };
    // co_await is not allowed inside a catch handler, so a flag carries the outcome out of the try
    // block. Any std::exception, whether a time-out or a TV error, triggers the fallback with the
    // same fields, and an error from the fallback propagates.
    bool done = false;
    try {
        co_await request(QStringLiteral("set_slideshow_status"), fields, {}, {});
        done = true;
    } catch (const std::exception&) {
        // Older TVs know only the auto-rotation request.
    }
    if (!done)
        co_await request(QStringLiteral("set_auto_rotation_status"), fields, {}, {});
}

} // namespace vantrel
