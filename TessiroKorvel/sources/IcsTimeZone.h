#pragma once

#include "platform/Moment.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace korvel {

// A calendar date at a wall-clock time, as a feed writes it (no zone of its own).
struct WallTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Days since 1970-01-01 of the date (proleptic Gregorian).
    qint64 dayNumber() const;
    static WallTime fromDayNumber(qint64 days, int secondOfDay = 0);
    // The date and time as if they were UTC, in seconds since 1970.
    qint64 asUtcSeconds() const;
    static WallTime fromUtcSeconds(qint64 seconds);
    bool isValidDate() const;
    int weekday() const; // 1 = Sunday … 7 = Saturday

    bool operator==(const WallTime&) const = default;
};

// The zone in which a feed's date-times are read and its rules repeat: a zone of the
// program's zone database (ICU), UTC, or one that only the feed's own VTIMEZONE block
// defines (read by libical). Wall times that a clock change skips move to the first
// time after the gap; wall times that occur twice take the first, as everywhere else in
// the program. Copies share one zone; safe to use from several threads.
class IcsTimeZone
{
public:
    // UTC.
    IcsTimeZone();
    // The system's current zone (TZ, else the host's).
    static IcsTimeZone current();

    static IcsTimeZone utc();
    // A zone id the database knows ("Europe/Berlin", "UTC"); none for anything else.
    static std::optional<IcsTimeZone> named(const QString& id);
    // One BEGIN:VTIMEZONE … END:VTIMEZONE block, unfolded; none when libical reads no
    // zone from it. `id` is its TZID as the feed's events name it.
    static std::optional<IcsTimeZone> fromVTimezone(const QString& id, const QByteArray& block);

    QString id() const;
    bool isUtc() const;
    // Seconds east of UTC in force at `moment`.
    int offsetAt(Moment moment) const;
    Moment fromWall(const WallTime& wall) const;
    WallTime wallAt(Moment moment) const;

    class Rules;

private:
    explicit IcsTimeZone(std::shared_ptr<const Rules> rules);
    std::shared_ptr<const Rules> m_rules;
};

} // namespace korvel
