/*
 * Wraps ICU's Gregorian calendar in one zone and locale for date arithmetic, field reads and
 * formatting. Impl holds a prototype calendar fixed at construction; each query clones it through
 * at() or date(), works on the clone and discards it, so the prototype is only read after the
 * constructor. Formatters and the pattern generator are built lazily and cached in Impl under its
 * mutex. Copies of a LocalCalendar share one Impl, cache included. The zone and locale come either
 * from the environment (TZ, LC_ALL, LC_TIME, LANG) or from ids passed in.
 */
#include "platform/LocalCalendar.h"

#include <QHash>
#include <QMutex>
#include <ctime>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ulocdata.h>

namespace korvel {
namespace {

icu::UnicodeString toIcu(const QString& text)
{
    // Both sides hold UTF-16, so the code units are copied as they are, with an explicit length
    // and no terminating null needed.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// "en_US.UTF-8@euro" → "en_US"; "C" and "POSIX" read as US English.
QString localeFromPosix(QString id)
{
    // Cuts at the first '.' and then at the first '@': "sr_RS@latin" gives "sr_RS", "de_DE.UTF-8"
    // gives "de_DE".
    id = id.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (id.isEmpty() || id == QLatin1String("C") || id == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return id;
}

QString environmentLocale()
{
    // The first variable that is set and non-empty wins, so an empty LC_ALL falls through to
    // LC_TIME and then LANG.
    for (const char* name : { "LC_ALL", "LC_TIME", "LANG" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return localeFromPosix(value);
    }
    return QStringLiteral("en_US");
}

icu::TimeZone* environmentZone()
{
    // ICU caches the host zone; read TZ ourselves so tests and users can change it.
    tzset();
    QString tz = qEnvironmentVariable("TZ");
    // Only a zone id is kept: a leading ':' is dropped, and an absolute path keeps what follows
    // "zoneinfo/" (9 characters), so ":/usr/share/zoneinfo/Europe/Berlin" becomes "Europe/Berlin";
    // any other path empties tz and falls to the host zone.
    if (tz.startsWith(QLatin1Char(':')))
        tz.remove(0, 1);
    if (tz.startsWith(QLatin1Char('/'))) {
        const int at = tz.indexOf(QLatin1String("zoneinfo/"));
        tz = at >= 0 ? tz.mid(at + 9) : QString();
    }
    if (!tz.isEmpty()) {
        icu::TimeZone* zone = icu::TimeZone::createTimeZone(toIcu(tz));
        // createTimeZone gives ICU's unknown zone, not null, for an id it doesn't know; that zone
        // is deleted and the host zone used instead. The caller owns whichever zone is returned.
        if (*zone != icu::TimeZone::getUnknown())
            return zone;
        delete zone;
    }
    return icu::TimeZone::detectHostTimeZone();
}

} // namespace

struct LocalCalendar::Impl
{
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> prototype;
    mutable QMutex mutex; // guards the formatter cache; ICU formatters are not thread-safe
    // Keyed by 's' or 'p' plus the text, so a skeleton and a pattern with the same letters get
    // separate formatters.
    mutable QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
    // Made on first use by formatter() or bestPattern(), both of which run with mutex held.
    mutable std::unique_ptr<icu::DateTimePatternGenerator> generator;

    Impl(icu::TimeZone* zone, const QString& localeId)
        : locale(icu::Locale::createCanonical(localeFromPosix(localeId).toUtf8().constData()))
    {
        UErrorCode status = U_ZERO_ERROR;
        // The GregorianCalendar takes ownership of `zone`; when this fails, the fallback is a GMT
        // calendar in ICU's default locale.
        prototype.reset(new icu::GregorianCalendar(zone, locale, status));
        if (U_FAILURE(status))
            prototype.reset(new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), status));
        // Lenient mode lets out-of-range fields roll over, so date(2024, 1, 32) resolves to 1
        // February.
        prototype->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        prototype->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        prototype->setLenient(true);
    }

    std::unique_ptr<icu::Calendar> at(Moment moment) const
    {
        // A fresh clone per call leaves the shared prototype untouched, which is what lets threads
        // share one Impl without locking for calendar math.
        std::unique_ptr<icu::Calendar> calendar(prototype->clone());
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(moment.udate(), status);
        return calendar;
    }

    // Null when ICU cannot resolve the calendar's fields to a time.
    static std::optional<Moment> timeOf(const icu::Calendar& calendar)
    {
        UErrorCode status = U_ZERO_ERROR;
        const UDate date = calendar.getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return Moment::fromUDate(date);
    }

    // Clears `calendar` and sets it to a calendar date at a wall time (month 1 to 12).
    static std::optional<Moment> wallTime(
        icu::Calendar& calendar, int year, int month, int day, int hour, int minute, int second)
    {
        // clear() drops the fields left by setTime, such as the weekday or AM/PM, so only the
        // fields set below decide the time. UCAL_EXTENDED_YEAR counts without eras (0 is 1 BC),
        // and ICU's months run from 0, hence month - 1.
        calendar.clear();
        calendar.set(UCAL_EXTENDED_YEAR, year);
        calendar.set(UCAL_MONTH, month - 1);
        calendar.set(UCAL_DATE, day);
        calendar.set(UCAL_HOUR_OF_DAY, hour);
        calendar.set(UCAL_MINUTE, minute);
        calendar.set(UCAL_SECOND, second);
        calendar.set(UCAL_MILLISECOND, 0);
        return timeOf(calendar);
    }

    // Must be called with mutex held; format() is its caller here. The key's first character marks
    // skeleton or pattern and is stripped before use, and a skeleton is first turned into the
    // locale's best pattern. Failures return null and are not cached, so a later call tries again.
    std::shared_ptr<icu::SimpleDateFormat> formatter(const QString& key, bool skeleton) const
    {
        if (auto it = formatters.constFind(key); it != formatters.cend())
            return *it;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString pattern = toIcu(key.mid(1));
        if (skeleton) {
            if (!generator)
                generator.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
            if (U_FAILURE(status) || !generator)
                return nullptr;
            pattern = generator->getBestPattern(pattern, status);
        }
        auto format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return nullptr;
        // The formatter gets its own clone of the prototype, so it formats in this calendar's zone
        // with the same settings.
        format->adoptCalendar(prototype->clone());
        formatters.insert(key, format);
        return format;
    }

    QString bestPattern(const QString& skeleton) const
    {
        // Locks because the generator is shared with formatter().
        QMutexLocker lock(&mutex);
        UErrorCode status = U_ZERO_ERROR;
        if (!generator)
            generator.reset(icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status) || !generator)
            return {};
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_FAILURE(status))
            return {};
        return fromIcu(pattern);
    }

    QString format(Moment moment, const QString& text, bool skeleton) const
    {
        QMutexLocker lock(&mutex);
        // Formatting also runs under the lock, since a cached formatter is shared between threads.
        const auto format = formatter(QLatin1Char(skeleton ? 's' : 'p') + text, skeleton);
        if (!format)
            return {};
        icu::UnicodeString out;
        format->format(moment.udate(), out);
        return fromIcu(out);
    }
};

// The environment is read once, here; later changes to TZ or LANG affect only calendars made
// afterwards.
LocalCalendar::LocalCalendar()
    : d(std::make_shared<Impl>(environmentZone(), environmentLocale()))
{
}

// Unlike the default constructor, an id ICU doesn't know is not replaced by the host zone.
LocalCalendar::LocalCalendar(const QString& zoneId, const QString& localeId)
    : d(std::make_shared<Impl>(icu::TimeZone::createTimeZone(toIcu(zoneId)), localeId))
{
}

// Copies share one Impl, and with it the formatter cache and its mutex.
LocalCalendar::~LocalCalendar() = default;
LocalCalendar::LocalCalendar(const LocalCalendar& other) = default;
LocalCalendar& LocalCalendar::operator=(const LocalCalendar& other) = default;

// The id of the prototype's zone, which is GMT when construction fell back to it.
QString LocalCalendar::zoneId() const
{
    icu::UnicodeString id;
    d->prototype->getTimeZone().getID(id);
    return fromIcu(id);
}

QString LocalCalendar::localeId() const
{
    return QString::fromLatin1(d->locale.getName());
}

LocalCalendar::Parts LocalCalendar::parts(Moment moment) const
{
    // Every field comes from one clone; DAY_OF_WEEK already uses 1 = Sunday, while ICU months need
    // the + 1.
    const auto calendar = d->at(moment);
    UErrorCode status = U_ZERO_ERROR;
    Parts parts;
    parts.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    parts.month = calendar->get(UCAL_MONTH, status) + 1;
    parts.day = calendar->get(UCAL_DATE, status);
    parts.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    parts.minute = calendar->get(UCAL_MINUTE, status);
    parts.second = calendar->get(UCAL_SECOND, status);
    parts.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    return parts;
}

// Computes every field and keeps one; weekday() does the same.
int LocalCalendar::hour(Moment moment) const
{
    return parts(moment).hour;
}

int LocalCalendar::weekday(Moment moment) const
{
    return parts(moment).weekday;
}

// settingTime fails only on out-of-range arguments or an unresolvable date, so falling back to the
// moment itself is not the usual path.
Moment LocalCalendar::startOfDay(Moment moment) const
{
    // Midnight can be skipped (Santiago, Beirut): the day then starts at the first valid time.
    return settingTime(moment, 0, 0, 0).value_or(moment);
}

// Compares local dates in this calendar's zone: 23:30 and 00:10 the next morning differ although
// they are 40 minutes apart.
bool LocalCalendar::isSameDay(Moment a, Moment b) const
{
    const Parts pa = parts(a);
    const Parts pb = parts(b);
    return pa.year == pb.year && pa.month == pb.month && pa.day == pb.day;
}

std::optional<Moment> LocalCalendar::addingDays(Moment moment, int days) const
{
    const auto calendar = d->at(moment);
    UErrorCode status = U_ZERO_ERROR;
    // ICU adds calendar days and keeps the wall time across a clock change, so the result can lie
    // 23 or 25 hours away.
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Impl::timeOf(*calendar);
}

std::optional<Moment> LocalCalendar::addingMonths(Moment moment, int months) const
{
    const auto calendar = d->at(moment);
    UErrorCode status = U_ZERO_ERROR;
    // Adding one month to 31 January gives the last day of February, ICU pinning the day to the
    // month's length.
    calendar->add(UCAL_MONTH, months, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Impl::timeOf(*calendar);
}

std::optional<Moment> LocalCalendar::settingTime(Moment day, int hour, int minute, int second) const
{
    // Rejects 24:00 and leap seconds here, since lenient mode would otherwise roll them into the
    // next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // One calendar reads the date and then takes the wall time: timetables set
    // hundreds of times at once, and every calendar copy costs a zone copy too.
    const auto calendar = d->at(day);
    UErrorCode status = U_ZERO_ERROR;
    // The local date is read before wallTime clears this same calendar.
    const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int month = calendar->get(UCAL_MONTH, status) + 1;
    const int dayOfMonth = calendar->get(UCAL_DATE, status);
    return Impl::wallTime(*calendar, year, month, dayOfMonth, hour, minute, second);
}

std::optional<Moment> LocalCalendar::date(int year, int month, int day, int hour, int minute, int second) const
{
    // No time needs setting first: wallTime clears the clone before setting its fields.
    std::unique_ptr<icu::Calendar> calendar(d->prototype->clone());
    return Impl::wallTime(*calendar, year, month, day, hour, minute, second);
}

int LocalCalendar::wholeDaysBetween(Moment from, Moment to) const
{
    const auto calendar = d->at(from);
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference counts the whole days that fit before `to`, moving the throwaway clone as it
    // goes: from 23:00 to 22:00 the next day gives 0.
    const int days = calendar->fieldDifference(to.udate(), UCAL_DATE, status);
    return U_FAILURE(status) ? 0 : days;
}

int LocalCalendar::daysBetweenDates(Moment from, Moment to) const
{
    UErrorCode status = U_ZERO_ERROR;
    // Julian day numbers of the two local dates, so the time of day does not count: Monday 23:00
    // to Tuesday 01:00 gives 1. One status covers both reads, and any failure gives 0.
    const int32_t a = d->at(from)->get(UCAL_JULIAN_DAY, status);
    const int32_t b = d->at(to)->get(UCAL_JULIAN_DAY, status);
    return U_FAILURE(status) ? 0 : b - a;
}

QString LocalCalendar::format(Moment moment, const QString& skeleton) const
{
    return d->format(moment, skeleton, true);
}

QString LocalCalendar::pattern(const QString& skeleton) const
{
    return d->bestPattern(skeleton);
}

QString LocalCalendar::formatPattern(Moment moment, const QString& pattern) const
{
    return d->format(moment, pattern, false);
}

namespace {

// The name array belongs to `symbols`, so each name is copied out before it goes out of scope; the
// count check keeps a short array from being read past its end.
QStringList weekdaySymbols(
    const icu::Locale& locale, icu::DateFormatSymbols::DtContextType context, icu::DateFormatSymbols::DtWidthType width)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, context, width);
    QStringList out;
    // ICU's array is indexed by UCAL_SUNDAY (1) … UCAL_SATURDAY (7); entry 0 is empty.
    for (int i = UCAL_SUNDAY; i <= UCAL_SATURDAY && i < count; ++i)
        out << fromIcu(names[i]);
    return out;
}

} // namespace

QStringList LocalCalendar::shortWeekdayNames() const
{
    // FORMAT names are the forms used inside a date, STANDALONE ones the forms used alone.
    return weekdaySymbols(d->locale, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
}

QStringList LocalCalendar::standaloneShortWeekdayNames() const
{
    return weekdaySymbols(d->locale, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
}

QStringList LocalCalendar::narrowWeekdayNames() const
{
    return weekdaySymbols(d->locale, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
}

int LocalCalendar::firstWeekday() const
{
    // ICU's days of the week already run 1 = Sunday to 7 = Saturday; the value follows the
    // prototype's locale.
    return int(d->prototype->getFirstDayOfWeek());
}

LocalCalendar::Measurement LocalCalendar::measurementSystem() const
{
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(d->locale.getName(), &status);
    // A failed lookup counts as metric.
    if (U_FAILURE(status))
        return Measurement::metric;
    switch (system) {
    case UMS_US:
        return Measurement::us;
    case UMS_UK:
        return Measurement::uk;
    case UMS_SI:
    // UMS_LIMIT is the enum's count, not a system; it and any value past the switch count as
    // metric.
    case UMS_LIMIT:
        return Measurement::metric;
    }
    return Measurement::metric;
}

} // namespace korvel
