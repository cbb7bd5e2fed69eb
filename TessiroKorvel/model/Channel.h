#pragma once

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/DashLayout.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/GlanceFace.h"
#include "TessiroKorvel/model/GlanceStyle.h"
#include "TessiroKorvel/model/PhotoSource.h"
#include "TessiroKorvel/model/TessiroColor.h"
#include "platform/Uuid.h"

#include <map>
#include <optional>
#include <vector>

namespace korvel {

// Something a screen can show.
struct Channel
{
    // A dashboard channel's own card setup, laid over the settings' when drawn.
    struct Dashboard
    {
        std::vector<CardKind> cards;
        DashLayout layout = DashLayout::separate;
        GlanceStyle glanceStyle = GlanceStyle::frosted;
        int glanceCount = 3;
        std::optional<GlanceFace> face;
        std::optional<std::map<QString, GlanceStyle>> glanceStyles;
        std::optional<std::map<QString, GlanceFace>> glanceFaces;
        std::optional<std::vector<DeckCard>> deck;

        bool operator==(const Dashboard&) const = default;

        // Strict.
        static Dashboard fromJson(const Json& json, const JsonPath& path);
        Json toJson() const;
    };

    class Kind
    {
    public:
        enum class Case { dashboard, photos, pictures, off };

        // Without a setup the channel shows the settings' own deck.
        static Kind dashboard(std::optional<Dashboard> setup = std::nullopt);
        static Kind photos(PhotoSource source);
        static Kind pictures();
        static Kind off();

        Case kindCase() const { return m_case; }
        // The own setup of a dashboard channel that has one.
        const Dashboard* dashboardSetup() const { return m_dashboard ? &*m_dashboard : nullptr; }
        const PhotoSource* photoSource() const { return m_photos ? &*m_photos : nullptr; }

        bool operator==(const Kind&) const = default;
        // Over the case and its payload.
        friend size_t qHash(const Kind& kind, size_t seed) noexcept;

        // One key, the case name; a payload sits under "_0".
        static Kind fromJson(const Json& json, const JsonPath& path);
        Json toJson() const;

    private:
        explicit Kind(Case kindCase)
            : m_case(kindCase)
        {
        }
        Case m_case;
        std::optional<Dashboard> m_dashboard;
        std::optional<PhotoSource> m_photos;
    };

    QUuid id = Uuid::random();
    QString name;
    Kind kind = Kind::dashboard();
    std::optional<TessiroColor> color;
    std::optional<QUuid> lookID; // a saved look the channel's cards are drawn in

    // One line on what the channel shows.
    QString subtitle() const;

    bool operator==(const Channel&) const = default;

    // Strict.
    static Channel fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

size_t qHash(const Channel::Kind& kind, size_t seed = 0) noexcept;
// Over the same fields as equality.
size_t qHash(const Channel::Dashboard& value, size_t seed = 0) noexcept;
size_t qHash(const Channel& value, size_t seed = 0) noexcept;

} // namespace korvel
