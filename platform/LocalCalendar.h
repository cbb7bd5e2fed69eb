#pragma once

#include "platform/Moment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace korvel {

// The user's Gregorian calendar in one time zone and locale, over ICU.
// Times of day are set on calendar days: a wall time skipped by a clock change
// moves to the next valid time, a repeated one takes its first occurrence.
// Safe to share between threads (every call works on its own copy of the calendar).
class LocalCalendar
{
public:
    enum class Measurement { metric, us, uk };

    // The zone from TZ (or the system's), the locale from LC_ALL, LC_TIME or LANG.
    LocalCalendar();
    // An IANA zone id ("Europe/Berlin") and an ICU or POSIX locale id ("de_DE", "en_US.UTF-8").
    LocalCalendar(const QString& zoneId, const QString& localeId);
    ~LocalCalendar();
    LocalCalendar(const LocalCalendar& other);
    LocalCalendar& operator=(const LocalCalendar& other);

    QString zoneId() const;
    QString localeId() const;

    struct Parts
    {
        int year = 0;
        int month = 0; // 1 to 12
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0; // 1 = Sunday … 7 = Saturday
    };
    Parts parts(Moment moment) const;
    int hour(Moment moment) const;
    int weekday(Moment moment) const;

    Moment startOfDay(Moment moment) const;
    bool isSameDay(Moment a, Moment b) const;
    // The same wall time `days` calendar days later (earlier when negative).
    std::optional<Moment> addingDays(Moment moment, int days) const;
    // The same day and wall time `months` months later, the day cut to the month's length.
    std::optional<Moment> addingMonths(Moment moment, int months) const;
    // hour:minute:second on the calendar day of `day`.
    std::optional<Moment> settingTime(Moment day, int hour, int minute, int second = 0) const;
    // A calendar date at a wall time (month 1 to 12).
    std::optional<Moment> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;
    // Whole calendar days from `from` to `to` (negative when `to` is earlier), as a
    // calendar counts them: the wall-clock time of day decides partial days.
    int wholeDaysBetween(Moment from, Moment to) const;
    // How many dates lie between the days of `from` and `to` (negative when `to` is earlier).
    // Unlike counting from the start of a day, this holds where a clock change skips midnight.
    int daysBetweenDates(Moment from, Moment to) const;

    // Formats with the locale's best pattern for an ICU skeleton ("jmm", "EEE", "MMMd", "j").
    QString format(Moment moment, const QString& skeleton) const;
    // The locale's best pattern for an ICU skeleton ("j" gives "h a" in en_US); empty when there is none.
    QString pattern(const QString& skeleton) const;
    // Formats with a fixed ICU pattern ("yyyy-MM-dd") in this calendar's zone.
    QString formatPattern(Moment moment, const QString& pattern) const;
    // Seven short weekday names, Sunday first ("Sun" … "Sat" in English).
    QStringList shortWeekdayNames() const;
    // The same names as they stand alone, as in a calendar's column heads.
    QStringList standaloneShortWeekdayNames() const;
    // The one-letter names of a day column ("S", "M", "T" … in English), Sunday first;
    // some languages need more than the name's first letter to tell the days apart.
    QStringList narrowWeekdayNames() const;
    // The locale's first day of the week, 1 = Sunday … 7 = Saturday.
    int firstWeekday() const;
    // The locale's measurement system (the UK's counts apart from the US's).
    Measurement measurementSystem() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> d;
};

} // namespace korvel
