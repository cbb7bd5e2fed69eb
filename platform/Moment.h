#pragma once

#include <QDateTime>
#include <cmath>
#include <compare>

namespace korvel {

// A point in time as seconds since 2001-01-01T00:00:00Z, held as a double so the
// settings document's dates read back exactly as they were written.
class Moment
{
public:
    static constexpr double unixOffset = 978307200.0; // 2001-01-01 in Unix seconds

    constexpr Moment() = default;
    static constexpr Moment fromReference(double seconds) { return Moment(seconds); }
    static constexpr Moment fromUnix(double seconds) { return Moment(seconds - unixOffset); }
    static Moment fromDateTime(const QDateTime& dateTime)
    {
        return fromUnix(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
    }
    static Moment now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

    constexpr double sinceReference() const { return m_seconds; }
    constexpr double unixSeconds() const { return m_seconds + unixOffset; }
    // ICU's UDate: milliseconds since 1970.
    constexpr double udate() const { return unixSeconds() * 1000.0; }
    static constexpr Moment fromUDate(double ms) { return fromUnix(ms / 1000.0); }
    QDateTime toDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixSeconds() * 1000.0)), Qt::UTC);
    }

    constexpr Moment plusSeconds(double seconds) const { return Moment(m_seconds + seconds); }
    constexpr double secondsSince(Moment other) const { return m_seconds - other.m_seconds; }

    constexpr auto operator<=>(const Moment&) const = default;
    constexpr bool operator==(const Moment&) const = default;

private:
    constexpr explicit Moment(double seconds)
        : m_seconds(seconds)
    {
    }
    double m_seconds = 0;
};

} // namespace korvel
