#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

// The art-store categories the library names.
namespace ArtCategory {
inline const QString myPhotos = QStringLiteral("MY-C0002"); // where uploads land
inline const QString favorites = QStringLiteral("MY-C0004");
inline const QString myC0008 = QStringLiteral("MY-C0008");
} // namespace ArtCategory

// One picture of a Frame's art store, as the TV describes it.
struct ArtItem
{
    QString contentId;
    std::optional<QString> categoryId;
    std::optional<QString> matteId;
    std::optional<QString> portraitMatteId;
    std::optional<QString> imageDate;
    std::optional<qint64> width;
    std::optional<qint64> height;

    // Nothing when the entry has no text "content_id".
    static std::optional<ArtItem> parse(const nlohmann::json& entry);

    bool operator==(const ArtItem&) const = default;
};

// The mattes a TV offers, each entry's values written as text.
struct MatteCatalog
{
    std::vector<std::map<QString, QString>> types;
    std::vector<std::map<QString, QString>> colors;

    QStringList typeNames() const;
    QStringList colorNames() const;

    bool operator==(const MatteCatalog&) const = default;
};

} // namespace vantrel

template <> struct std::hash<vantrel::ArtItem>
{
    std::size_t operator()(const vantrel::ArtItem& item) const noexcept;
};
