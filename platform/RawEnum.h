#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvel {

struct RawEnumTag
{
};

// An enumeration whose cases are stored by a fixed raw text. `Self` lists its
// texts in `static constexpr std::array<std::string_view, N> rawTexts`, in case
// order, and brings the cases of `E` (numbered from 0) into scope with `using enum E`.
//
//   enum class TempUnitCase { fahrenheit, celsius };
//   class TempUnit : public RawEnum<TempUnit, TempUnitCase> { … };
template <class Self, class E> class RawEnum : public RawEnumTag
{
public:
    using Case = E;

    // The first case, so containers can make a value before assigning it.
    constexpr RawEnum()
        : m_value(static_cast<E>(0))
    {
    }
    constexpr RawEnum(E value)
        : m_value(value)
    {
    }

    // For `switch`: the compiler then flags a case left out.
    constexpr E value() const { return m_value; }
    constexpr std::size_t index() const { return static_cast<std::size_t>(m_value); }

    QString rawValueString() const
    {
        const std::string_view text = Self::rawTexts[index()];
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }

    // Exact match, letter case included; anything else is no value.
    static std::optional<Self> fromRawValue(QStringView text)
    {
        for (std::size_t i = 0; i < Self::rawTexts.size(); ++i) {
            const std::string_view raw = Self::rawTexts[i];
            if (text == QLatin1StringView(raw.data(), qsizetype(raw.size())))
                return Self(static_cast<E>(i));
        }
        return std::nullopt;
    }
    static std::optional<Self> fromRawValue(const QString& text) { return fromRawValue(QStringView(text)); }

    // Every case, in declared order.
    static const std::vector<Self>& allCases()
    {
        static const std::vector<Self> cases = [] {
            std::vector<Self> all;
            for (std::size_t i = 0; i < Self::rawTexts.size(); ++i)
                all.push_back(Self(static_cast<E>(i)));
            return all;
        }();
        return cases;
    }

    friend constexpr bool operator==(RawEnum a, RawEnum b) { return a.m_value == b.m_value; }
    friend constexpr auto operator<=>(RawEnum a, RawEnum b) { return a.m_value <=> b.m_value; }
    friend size_t qHash(RawEnum v, size_t seed = 0) { return ::qHash(static_cast<int>(v.m_value), seed); }

private:
    E m_value;
};

template <class T>
concept RawEnumType = std::is_base_of_v<RawEnumTag, T> && requires(const T& t)
{
    {
        t.rawValueString()
        } -> std::same_as<QString>;
    {
        T::fromRawValue(QStringView())
        } -> std::same_as<std::optional<T>>;
};

} // namespace korvel

template <korvel::RawEnumType T> struct std::hash<T>
{
    std::size_t operator()(const T& value) const noexcept { return std::hash<std::size_t>()(value.index()); }
};
