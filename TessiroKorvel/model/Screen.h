#pragma once

#include "TessiroKorvel/model/AppleTVRef.h"
#include "TessiroKorvel/model/FrameRef.h"
#include "TessiroKorvel/model/Slot.h"

#include <variant>
#include <vector>

namespace korvel {

// One TV the program drives.
struct Screen
{
    // A Frame or an Apple TV, with how it is reached.
    class Kind
    {
    public:
        enum class Case { frame, appleTV };

        Kind() = default; // a Frame without an address
        static Kind frame(FrameRef ref) { return Kind(std::move(ref)); }
        static Kind appleTV(AppleTVRef ref) { return Kind(std::move(ref)); }

        Case kindCase() const { return m_ref.index() == 0 ? Case::frame : Case::appleTV; }
        const FrameRef* frameRef() const { return std::get_if<FrameRef>(&m_ref); }
        const AppleTVRef* appleTVRef() const { return std::get_if<AppleTVRef>(&m_ref); }

        bool operator==(const Kind&) const = default;
        // Over the case and its reference.
        friend size_t qHash(const Kind& kind, size_t seed) noexcept;

        // A Frame's fields sit right under "frame"; an Apple TV's one level deeper, under "_0".
        static Kind fromJson(const Json& json, const JsonPath& path);
        Json toJson() const;

    private:
        explicit Kind(FrameRef ref)
            : m_ref(std::move(ref))
        {
        }
        explicit Kind(AppleTVRef ref)
            : m_ref(std::move(ref))
        {
        }
        std::variant<FrameRef, AppleTVRef> m_ref;
    };

    QUuid id = Uuid::random();
    QString name;
    Kind kind;
    bool enabled = true;
    std::vector<Slot> schedule;
    QUuid defaultChannel; // the everyday channel

    std::optional<FrameRef> frameRef() const;
    std::optional<AppleTVRef> appleTVRef() const;

    bool operator==(const Screen&) const = default;

    // Strict.
    static Screen fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

size_t qHash(const Screen::Kind& kind, size_t seed = 0) noexcept;
// Over the same fields as equality.
size_t qHash(const Screen& value, size_t seed = 0) noexcept;

} // namespace korvel
