/*
 * Turns art-store entries from TV JSON into ArtItem values and lists matte names from a
 * MatteCatalog. It also gives ArtItem a std::hash, so items can key unordered containers. Each
 * optional field is filled through the reply helpers, reply::text or reply::wholeNumber. Only a
 * missing text content id rejects the whole entry.
 */
#include "ArtItem.h"

#include "ReplyValues.h"

#include <QHash>
#include <QStringList>

namespace vantrel {

std::optional<ArtItem> ArtItem::parse(const nlohmann::json& entry)
{
    // Without a content id the entry yields nothing, and contentList skips it.
    auto contentId = reply::text(entry, "content_id");
    if (!contentId)
        return std::nullopt;
    ArtItem item;
    item.contentId = *contentId;
    item.categoryId = reply::text(entry, "category_id");
    item.matteId = reply::text(entry, "matte_id");
    item.portraitMatteId = reply::text(entry, "portrait_matte_id");
    item.imageDate = reply::text(entry, "image_date");
    // null has no number form; everything else reads by its text.
    auto number = [&](const char* key) -> std::optional<qint64> {
        auto it = entry.find(key);
        if (it == entry.end() || it->is_null())
            return std::nullopt;
        return reply::wholeNumber(*it);
    };
    item.width = number("width");
    item.height = number("height");
    return item;
}

namespace {

// For each entry, takes the value under `first`, else the value under `second`. Entries with
// neither key are skipped, so the result can be shorter than the list. For example, {matte_id:
// "none"} asked for matte_type, then matte_id, yields "none".
QStringList namesOf(const std::vector<std::map<QString, QString>>& entries, const QString& first, const QString& second)
{
    QStringList names;
    for (const auto& entry : entries) {
        if (auto it = entry.find(first); it != entry.end())
            names << it->second;
        else if (auto other = entry.find(second); other != entry.end())
            names << other->second;
    }
    return names;
}

} // namespace

QStringList MatteCatalog::typeNames() const
{
    return namesOf(types, QStringLiteral("matte_type"), QStringLiteral("matte_id"));
}

QStringList MatteCatalog::colorNames() const
{
    return namesOf(colors, QStringLiteral("color"), QStringLiteral("matte_color"));
}

} // namespace vantrel

// Mixes the content id with each field by seed*31+part, over the same fields operator== compares.
// An absent field adds 0 and a present one its qHash plus 1, so a present value whose hash is 0
// still differs from an absent one.
std::size_t std::hash<vantrel::ArtItem>::operator()(const vantrel::ArtItem& item) const noexcept
{
    auto text = [](const std::optional<QString>& value) { return value ? qHash(*value) + 1 : 0; };
    auto number = [](const std::optional<qint64>& value) { return value ? qHash(*value) + 1 : 0; };
    std::size_t seed = qHash(item.contentId);
    for (std::size_t part : { text(item.categoryId), text(item.matteId), text(item.portraitMatteId),
             text(item.imageDate), number(item.width), number(item.height) })
        seed = seed * 31 + part;
    return seed;
}
