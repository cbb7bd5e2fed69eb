#pragma once

#include "platform/Moment.h"

#include <QHashFunctions>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace korvel {

// Equal numbers must hash alike: minus zero compares equal to zero.
inline double hashable(double value) noexcept
{
    return value == 0 ? 0.0 : value;
}

inline double hashable(Moment moment) noexcept
{
    return hashable(moment.sinceReference());
}

// Feeds the fields of a record into one hash, in order. An optional feeds whether it is
// there, then its value; a list or map its length, then its entries in order, so that
// records equal field by field hash alike and neighbouring fields cannot blur together.
class HashFeed
{
public:
    explicit HashFeed(size_t seed) noexcept
        : m_seed(seed)
    {
    }

    template <class T> HashFeed& operator<<(const T& value) noexcept
    {
        feed(value);
        return *this;
    }

    size_t value() const noexcept { return m_seed; }

private:
    void combine(size_t hash) noexcept { m_seed ^= hash + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2); }

    template <class T> void feed(const T& value) noexcept
    {
        using ::qHash;
        combine(qHash(value, 0));
    }
    void feed(double value) noexcept { combine(::qHash(hashable(value), 0)); }
    void feed(Moment value) noexcept { feed(value.sinceReference()); }
    template <class T> void feed(const std::optional<T>& value) noexcept
    {
        feed(value.has_value());
        if (value)
            feed(*value);
    }
    template <class T> void feed(const std::vector<T>& values) noexcept
    {
        feed(values.size());
        for (const T& value : values)
            feed(value);
    }
    template <class T> void feed(const std::set<T>& values) noexcept
    {
        feed(values.size());
        for (const T& value : values)
            feed(value);
    }
    template <class K, class V> void feed(const std::map<K, V>& values) noexcept
    {
        feed(values.size());
        for (const auto& [key, value] : values) {
            feed(key);
            feed(value);
        }
    }

    size_t m_seed;
};

} // namespace korvel
