/*
 * Converts between the wall-clock times a feed writes and moments in time. WallTime does plain
 * calendar arithmetic on proleptic Gregorian day numbers, with no zone involved. IcsTimeZone holds
 * a shared Rules object that answers one question, the offset in seconds at a whole Unix second,
 * from ICU, from a libical VTIMEZONE, or as fixed UTC. wallAt adds that offset, and fromWall
 * inverts it by testing the offsets a day either side and bisecting inside a gap. UTC uses one
 * shared Rules instance, so isUtc can compare pointers.
 */
#include "TessiroKorvel/sources/IcsTimeZone.h"

#include "TessiroKorvel/sources/Libical.h"
#include "platform/LocalCalendar.h"

#include <QMutex>
#include <chrono>
#include <cmath>
#include <unicode/timezone.h>

namespace korvel {

qint64 WallTime::dayNumber() const
{
    using namespace std::chrono;
    // Counts days from 1970-01-01 through sys_days, so 1970-01-02 gives 1 and 1969-12-31 gives -1.
    const year_month_day date { std::chrono::year(year), std::chrono::month(unsigned(month)),
        std::chrono::day(unsigned(day)) };
    return sys_days(date).time_since_epoch().count();
}

WallTime WallTime::fromDayNumber(qint64 days, int secondOfDay)
{
    using namespace std::chrono;
    const year_month_day date { sys_days(std::chrono::days(days)) };
    // secondOfDay is split into hours, minutes and seconds; 3725 becomes 01:02:05.
    return WallTime { int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), secondOfDay / 3600,
        secondOfDay / 60 % 60, secondOfDay % 60 };
}

qint64 WallTime::asUtcSeconds() const
{
    return dayNumber() * 86400 + hour * 3600 + minute * 60 + second;
}

WallTime WallTime::fromUtcSeconds(qint64 seconds)
{
    // Floor division, so times before 1970 fall on the earlier day: -1 gives day -1 and second
    // 86399, which is 1969-12-31 23:59:59.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return fromDayNumber(days, int(seconds - days * 86400));
}

bool WallTime::isValidDate() const
{
    using namespace std::chrono;
    return year_month_day { std::chrono::year(year), std::chrono::month(unsigned(month)),
        std::chrono::day(unsigned(day)) }
        .ok();
}

int WallTime::weekday() const
{
    // 1970-01-01 was a Thursday (5).
    const qint64 days = dayNumber();
    // Adding 7 before the second modulo keeps negative day numbers in range: day -1 gives 4, a
    // Wednesday.
    return int(((days + 4) % 7 + 7) % 7) + 1;
}

// Backends report seconds east of UTC at a whole Unix second; IcsTimeZone builds every conversion
// on this single function.
class IcsTimeZone::Rules
{
public:
    virtual ~Rules() = default;
    virtual QString id() const = 0;
    virtual int offsetAt(qint64 unixSeconds) const = 0;
};

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

class IcuRules final : public IcsTimeZone::Rules
{
public:
    IcuRules(QString id, std::unique_ptr<icu::TimeZone> zone)
        : m_id(std::move(id))
        , m_zone(std::move(zone))
    {
    }
    QString id() const override { return m_id; }
    int offsetAt(qint64 unixSeconds) const override
    {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        // ICU works in milliseconds, and false marks the time as UTC rather than local; raw plus
        // daylight offset is scaled back to seconds, and an error status gives 0.
        m_zone->getOffset(double(unixSeconds) * 1000.0, false, raw, dst, status);
        return U_FAILURE(status) ? 0 : (raw + dst) / 1000;
    }

private:
    QString m_id;
    std::unique_ptr<icu::TimeZone> m_zone;
};

class LibicalRules final : public IcsTimeZone::Rules
{
public:
    LibicalRules(QString id, icaltimezone* zone)
        : m_id(std::move(id))
        , m_zone(zone)
    {
    }
    // This object owns the libical zone; passing 1 frees the zone struct itself as well as its
    // data.
    ~LibicalRules() override { icaltimezone_free(m_zone, 1); }
    QString id() const override { return m_id; }
    int offsetAt(qint64 unixSeconds) const override
    {
        icaltimetype time = icaltime_from_timet_with_zone(time_t(unixSeconds), 0, icaltimezone_get_utc_timezone());
        int daylight = 0;
        // libical extends the zone's table of changes as later years are asked for.
        QMutexLocker lock(&m_mutex);
        return icaltimezone_get_utc_offset_of_utc_time(m_zone, &time, &daylight);
    }

private:
    QString m_id;
    icaltimezone* m_zone;
    mutable QMutex m_mutex;
};

class UtcRules final : public IcsTimeZone::Rules
{
public:
    QString id() const override { return QStringLiteral("UTC"); }
    int offsetAt(qint64) const override { return 0; }
};

const std::shared_ptr<const IcsTimeZone::Rules>& utcRules()
{
    // Every UTC zone shares this one instance, which is why isUtc can compare pointers and why
    // named("UTC") returns utc() instead of an ICU zone.
    static const std::shared_ptr<const IcsTimeZone::Rules> rules = std::make_shared<UtcRules>();
    return rules;
}

} // namespace

IcsTimeZone::IcsTimeZone(std::shared_ptr<const Rules> rules)
    : m_rules(std::move(rules))
{
}

IcsTimeZone::IcsTimeZone()
    : m_rules(utcRules())
{
}

IcsTimeZone IcsTimeZone::current()
{
    // Falls back to UTC when the platform's zone id is empty or ICU does not know it.
    return named(LocalCalendar().zoneId()).value_or(utc());
}

IcsTimeZone IcsTimeZone::utc()
{
    return IcsTimeZone(utcRules());
}

std::optional<IcsTimeZone> IcsTimeZone::named(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    if (id == QLatin1String("UTC"))
        return utc();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(id)));
    // ICU hands back its unknown zone, not null, for ids it cannot resolve, so that case is
    // rejected too.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    return IcsTimeZone(std::make_shared<IcuRules>(id, std::move(zone)));
}

std::optional<IcsTimeZone> IcsTimeZone::fromVTimezone(const QString& id, const QByteArray& block)
{
    libical::setUp();
    icalcomponent* parsed = icalparser_parse_string(block.constData());
    if (!parsed)
        return std::nullopt;
    icalcomponent* component = parsed;
    // When the block parses as a wrapper component, the first VTIMEZONE is detached before the
    // wrapper is freed, so it survives the free.
    if (icalcomponent_isa(parsed) != ICAL_VTIMEZONE_COMPONENT) {
        component = icalcomponent_get_first_component(parsed, ICAL_VTIMEZONE_COMPONENT);
        if (component)
            icalcomponent_remove_component(parsed, component);
        icalcomponent_free(parsed);
        if (!component)
            return std::nullopt;
    }
    // A zone without a single observance gives libical nothing to compute with.
    if (!icalcomponent_get_first_component(component, ICAL_XSTANDARD_COMPONENT)
        && !icalcomponent_get_first_component(component, ICAL_XDAYLIGHT_COMPONENT)) {
        icalcomponent_free(component);
        return std::nullopt;
    }
    icaltimezone* zone = icaltimezone_new();
    if (!icaltimezone_set_component(zone, component)) {
        icaltimezone_free(zone, 1);
        icalcomponent_free(component);
        return std::nullopt;
    }
    // On success the zone passes to LibicalRules, which frees it when the last copy goes away.
    return IcsTimeZone(std::make_shared<LibicalRules>(id, zone));
}

QString IcsTimeZone::id() const
{
    return m_rules->id();
}

bool IcsTimeZone::isUtc() const
{
    return m_rules == utcRules();
}

int IcsTimeZone::offsetAt(Moment moment) const
{
    // Flooring here matches wallAt, so a moment a fraction of a second before a clock change still
    // uses the old offset.
    return m_rules->offsetAt(qint64(std::floor(moment.unixSeconds())));
}

Moment IcsTimeZone::fromWall(const WallTime& wall) const
{
    const qint64 w = wall.asUtcSeconds();
    auto offset = [this](qint64 t) { return m_rules->offsetAt(t); };
    // w is the wall time read as if it were UTC; a moment t shows that wall time exactly when t
    // plus its offset equals w.
    auto reads = [&](qint64 t) { return t + offset(t) == w; };
    // No zone changes its offset twice within a day either side, so the offsets a day
    // before and after are the only ones this wall time can have.
    const qint64 early = w - offset(w - 86400);
    const qint64 late = w - offset(w + 86400);
    const bool earlyReads = reads(early);
    const bool lateReads = reads(late);
    // Both candidates read correctly in a repeated hour: Berlin's 02:30 in autumn gives w-7200 and
    // w-3600, and the earlier one wins.
    if (earlyReads && lateReads)
        return Moment::fromUnix(double(std::min(early, late))); // repeated: the first
    if (earlyReads)
        return Moment::fromUnix(double(early));
    if (lateReads)
        return Moment::fromUnix(double(late));
    // Skipped by a clock change: the first moment after the gap, where the clock jumped.
    qint64 before = std::min(early, late);
    qint64 after = std::max(early, late);
    const int offsetBefore = offset(before);
    if (offset(after) == offsetBefore)
        return Moment::fromUnix(double(early));
    // Invariant: before still has the old offset and after does not. The loop ends with after at
    // the first second of the new offset.
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        if (offset(middle) == offsetBefore)
            before = middle;
        else
            after = middle;
    }
    return Moment::fromUnix(double(after));
}

WallTime IcsTimeZone::wallAt(Moment moment) const
{
    const qint64 t = qint64(std::floor(moment.unixSeconds()));
    // Fractions of a second are dropped before the offset is added.
    return WallTime::fromUtcSeconds(t + m_rules->offsetAt(t));
}

} // namespace korvel
