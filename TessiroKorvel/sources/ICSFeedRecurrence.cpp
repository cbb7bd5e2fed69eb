#include "TessiroKorvel/sources/ICSFeed.h"

#include "TessiroKorvel/sources/Libical.h"
#include "TessiroKorvel/sources/SourcesLog.h"
#include "platform/Uuid.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <set>
#include <string_view>

namespace korvel {

namespace {

// The list parts of a rule: how many values libical's rule holds (its arrays, less the
// end mark) and, for numbers, the standard's range of each value (negatives alike).
struct ListPart
{
    int capacity;
    int lowest;
    int highest;
};

const std::map<QString, ListPart>& listParts()
{
    static const std::map<QString, ListPart> parts {
        { QStringLiteral("BYSECOND"), { ICAL_BY_SECOND_SIZE - 1, 0, 60 } },
        { QStringLiteral("BYMINUTE"), { ICAL_BY_MINUTE_SIZE - 1, 0, 59 } },
        { QStringLiteral("BYHOUR"), { ICAL_BY_HOUR_SIZE - 1, 0, 23 } },
        { QStringLiteral("BYDAY"), { ICAL_BY_DAY_SIZE - 1, 0, 0 } },
        { QStringLiteral("BYMONTHDAY"), { ICAL_BY_MONTHDAY_SIZE - 1, 1, 31 } },
        { QStringLiteral("BYYEARDAY"), { ICAL_BY_YEARDAY_SIZE - 1, 1, 366 } },
        { QStringLiteral("BYWEEKNO"), { ICAL_BY_WEEKNO_SIZE - 1, 1, 53 } },
        { QStringLiteral("BYMONTH"), { ICAL_BY_MONTH_SIZE - 1, 1, 12 } },
        { QStringLiteral("BYSETPOS"), { ICAL_BY_SETPOS_SIZE - 1, 1, 366 } },
    };
    return parts;
}

bool inRange(const QString& value, const ListPart& part)
{
    if (part.highest == 0)
        return true;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return false;
    const int magnitude = std::abs(number);
    return magnitude >= part.lowest && magnitude <= part.highest && (number >= 0 || part.lowest > 0);
}

bool libicalReads(const QString& rule)
{
    const icalrecurrencetype parsed = icalrecurrencetype_from_string(rule.toUtf8().constData());
    const bool reads = parsed.freq != ICAL_NO_RECURRENCE;
    free(parsed.rscale);
    return reads;
}

// The most days one period of the rule can hold, from the lists that pick days.
int daysPerPeriod(const QString& frequency, const std::map<QString, QStringList>& lists)
{
    auto count = [&](const char* name) {
        const auto list = lists.find(QString::fromLatin1(name));
        return list == lists.end() ? 0 : int(list->second.size());
    };
    // Weekdays without an ordinal fill at most 4 or 5 weeks of a month (5 for three of them).
    int ordinals = 0;
    QSet<QString> weekdays;
    if (const auto byDay = lists.find(QStringLiteral("BYDAY")); byDay != lists.end()) {
        for (const QString& entry : byDay->second) {
            if (entry.size() > 2)
                ++ordinals;
            else
                weekdays.insert(entry);
        }
    }
    const int plain = int(weekdays.size());
    const int months = count("BYMONTH") > 0 ? count("BYMONTH") : 12;
    if (frequency == u"YEARLY") {
        if (count("BYYEARDAY") > 0)
            return count("BYYEARDAY");
        if (count("BYWEEKNO") > 0)
            return 366;
        if (count("BYMONTHDAY") > 0)
            return std::min(366, count("BYMONTHDAY") * months);
        if (ordinals + plain > 0)
            return count("BYMONTH") > 0 ? std::min(366, (ordinals + 4 * plain + std::min(plain, 3)) * months)
                                        : std::min(366, ordinals + 52 * plain + std::min(plain, 2));
        return count("BYMONTH") > 0 ? months : 1;
    }
    if (frequency == u"MONTHLY") {
        if (count("BYMONTHDAY") > 0)
            return count("BYMONTHDAY");
        if (ordinals + plain > 0)
            return std::min(31, ordinals + 4 * plain + std::min(plain, 3));
        return 1;
    }
    if (frequency == u"WEEKLY")
        return plain + ordinals > 0 ? std::min(7, plain + ordinals) : 1;
    return 1;
}

// Weekday ordinals a month (or, without BYMONTH, a year) has; positions a period can fill.
// libical searches to the year 2582 for what cannot be, and crashes when asked to jump
// ahead in such a rule.
void dropImpossible(const QString& frequency, std::map<QString, QStringList>& lists)
{
    if (auto byDay = lists.find(QStringLiteral("BYDAY")); byDay != lists.end()) {
        const bool inMonths
            = frequency == u"MONTHLY" || (frequency == u"YEARLY" && lists.count(QStringLiteral("BYMONTH")));
        const int largest = inMonths ? 5 : 53;
        byDay->second.removeIf(
            [&](const QString& entry) { return entry.size() > 2 && std::abs(entry.chopped(2).toInt()) > largest; });
    }
    if (auto positions = lists.find(QStringLiteral("BYSETPOS")); positions != lists.end()) {
        int times = 1;
        for (const char* name : { "BYHOUR", "BYMINUTE", "BYSECOND" }) {
            const bool finer = (frequency != u"HOURLY" || name != std::string_view("BYHOUR"))
                && (frequency != u"MINUTELY" || name == std::string_view("BYSECOND")) && frequency != u"SECONDLY";
            if (const auto list = lists.find(QString::fromLatin1(name)); finer && list != lists.end())
                times *= int(list->second.size());
        }
        const qint64 largest = qint64(daysPerPeriod(frequency, lists)) * times;
        positions->second.removeIf([&](const QString& value) { return std::abs(value.toInt()) > largest; });
    }
}

// The rule for libical: FREQ, INTERVAL and every part libical reads, each list cut to
// the values it reads (once each); none when a list is left with nothing that can match.
// COUNT and UNTIL stay out; they are applied to the moments the rule gives, which
// libical's floating times cannot be compared with.
std::optional<QString> libicalRule(const QString& frequency, int interval, const ICSFeed::Rule& rule)
{
    const QString head = QStringLiteral("FREQ=") + frequency;
    QString text = head;
    if (interval > 1)
        text += QStringLiteral(";INTERVAL=") + QString::number(interval);
    std::map<QString, QStringList> lists;
    for (const auto& [name, value] : rule) {
        if (name == u"FREQ" || name == u"INTERVAL" || name == u"COUNT" || name == u"UNTIL")
            continue;
        const auto list = listParts().find(name);
        if (list == listParts().end()) {
            // WKST, RSCALE, SKIP and any part libical may know.
            const QString part = name + u'=' + value;
            if (libicalReads(head + u';' + part))
                text += u';' + part;
            continue;
        }
        QStringList kept;
        QSet<QString> seen;
        for (QStringView piece : QStringView(value).split(u',', Qt::SkipEmptyParts)) {
            if (kept.size() >= list->second.capacity)
                break;
            const QString trimmed = piece.trimmed().toString().toUpper();
            if (seen.contains(trimmed) || !inRange(trimmed, list->second)
                || !libicalReads(head + u';' + name + u'=' + trimmed))
                continue;
            seen.insert(trimmed);
            kept << (trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed);
        }
        lists[name] = kept;
    }
    dropImpossible(frequency, lists);
    for (const auto& [name, kept] : lists) {
        if (kept.isEmpty())
            return std::nullopt;
        text += u';' + name + u'=' + kept.join(u',');
    }
    return text;
}

std::optional<qint64> wholeNumber(const ICSFeed::Rule& rule, const QString& name)
{
    const auto part = rule.find(name);
    if (part == rule.end())
        return std::nullopt;
    bool ok = false;
    const qint64 value = part->second.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

icaltimetype floating(const WallTime& wall, bool isDate)
{
    icaltimetype time = icaltime_null_time();
    time.year = wall.year;
    time.month = wall.month;
    time.day = wall.day;
    time.is_date = isDate ? 1 : 0;
    if (!isDate) {
        time.hour = wall.hour;
        time.minute = wall.minute;
        time.second = wall.second;
    }
    return time;
}

// How long each occurrence lasts: seconds, or for a day-long event a number of calendar
// days, ending at local midnight whatever the clock changes in between.
struct Span
{
    double seconds = 0;
    qint64 days = 0;
};

Span spanOf(const ICSFeed::Item& item)
{
    const Moment start = *item.start;
    if (item.allDay) {
        if (item.end && *item.end > start) {
            const WallTime end = item.timeZone.wallAt(*item.end);
            const qint64 days = end.dayNumber() - item.startWall.dayNumber();
            if (end.hour == 0 && end.minute == 0 && end.second == 0 && days >= 1)
                return { 0, days };
            return { item.end->secondsSince(start), 0 };
        }
        if (item.duration && *item.duration > 0) {
            if (std::fmod(*item.duration, 86400.0) == 0)
                return { 0, qint64(*item.duration / 86400.0) };
            return { *item.duration, 0 };
        }
        return { 0, 1 };
    }
    if (item.end && *item.end > start)
        return { item.end->secondsSince(start), 0 };
    if (item.duration && *item.duration > 0)
        return { *item.duration, 0 };
    return {};
}

Moment endOf(const ICSFeed::Item& item, const Span& span, Moment start)
{
    if (span.days == 0)
        return start.plusSeconds(span.seconds);
    const WallTime day = item.timeZone.wallAt(start);
    return item.timeZone.fromWall(WallTime::fromDayNumber(day.dayNumber() + span.days));
}

// How far libical may walk between two instances of a rule that steps by the second, minute
// or hour (in steps of its frequency and interval).
constexpr qint64 maxWalkSteps = 200000;

qint64 stepSeconds(const QString& frequency)
{
    if (frequency == u"SECONDLY")
        return 1;
    if (frequency == u"MINUTELY")
        return 60;
    if (frequency == u"HOURLY")
        return 3600;
    return 0;
}

qint64 wholeSeconds(Moment moment)
{
    return qint64(std::trunc(moment.unixSeconds()));
}

} // namespace

std::vector<Moment> ICSFeed::expandRule(const Item& item, Moment windowEnd, std::optional<Moment> earliest)
{
    int stepsLeft = maxRuleSteps;
    return expandRule(item, windowEnd, earliest, stepsLeft);
}

std::vector<Moment> ICSFeed::expandRule(
    const Item& item, Moment windowEnd, std::optional<Moment> earliest, int& stepsLeft)
{
    if (!item.start)
        return {};
    const Moment start = *item.start;
    if (!item.rrule)
        return start < windowEnd ? std::vector<Moment> { start } : std::vector<Moment> {};
    const Rule& rule = *item.rrule;

    Moment limit = windowEnd;
    if (auto until = rule.find(QStringLiteral("UNTIL")); until != rule.end()) {
        // A bare date-time is in the event's own zone (the standard wants UTC there).
        Zones zones(item.timeZone);
        if (auto date = parseDate(until->second, {}, zones))
            limit = std::min(limit, date->date.plusSeconds(1));
    }
    const std::optional<qint64> count = wholeNumber(rule, QStringLiteral("COUNT"));
    if (count && *count <= 0)
        return {};
    if (start >= limit)
        return {};

    std::vector<Moment> starts;
    // DTSTART is always the first occurrence, and counts as one.
    if (!earliest || start >= *earliest)
        starts.push_back(start);
    if (count && *count == 1)
        return starts;

    const auto frequency = rule.find(QStringLiteral("FREQ"));
    const std::optional<qint64> interval = wholeNumber(rule, QStringLiteral("INTERVAL"));
    if (frequency == rule.end() || (interval && *interval > SHRT_MAX))
        return starts;
    const QString freq = frequency->second.toUpper();
    static const QSet<QString> known { QStringLiteral("SECONDLY"), QStringLiteral("MINUTELY"), QStringLiteral("HOURLY"),
        QStringLiteral("DAILY"), QStringLiteral("WEEKLY"), QStringLiteral("MONTHLY"), QStringLiteral("YEARLY") };
    if (!known.contains(freq))
        return starts;

    libical::setUp();
    const std::optional<QString> rulesText = libicalRule(freq, interval ? int(*interval) : 1, rule);
    if (!rulesText)
        return starts;
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(rulesText->toUtf8().constData());
    if (recurrence.freq == ICAL_NO_RECURRENCE) {
        free(recurrence.rscale);
        return starts;
    }
    // Without a count nothing before the window matters: start there, not decades back
    // (a day early, whatever the zone's offset).
    std::optional<WallTime> jumpTo;
    if (!count && earliest && earliest->plusSeconds(-86400) > start)
        jumpTo = item.timeZone.wallAt(earliest->plusSeconds(-86400));
    // Between two instances libical walks its own steps, up to the year 2582 when no
    // instance comes: an end of its own keeps that walk to the window, and for rules that
    // step by the second, minute or hour, to a number of steps.
    qint64 untilWall = item.timeZone.wallAt(limit).asUtcSeconds() + 86400;
    if (const qint64 unit = stepSeconds(freq); unit > 0) {
        const qint64 from = (jumpTo ? *jumpTo : item.startWall).asUtcSeconds();
        untilWall = std::min(untilWall, from + maxWalkSteps * unit * (interval && *interval > 1 ? *interval : 1));
    }
    recurrence.until = floating(WallTime::fromUtcSeconds(untilWall), item.allDay);
    // libical crashes when told to jump within a rule that has positions in a set no period
    // ever fills (BYSETPOS=24 of the weekdays of a month): jump only once it gave an instance.
    if (jumpTo && rule.count(QStringLiteral("BYSETPOS")) > 0) {
        libical::Iterator probe(icalrecur_iterator_new(recurrence, floating(item.startWall, item.allDay)));
        if (!probe || icaltime_is_null_time(icalrecur_iterator_next(probe.get()))) {
            free(recurrence.rscale);
            return starts;
        }
    }
    libical::Iterator iterator(icalrecur_iterator_new(recurrence, floating(item.startWall, item.allDay)));
    free(recurrence.rscale);
    if (!iterator)
        return starts;
    if (jumpTo)
        icalrecur_iterator_set_start(iterator.get(), floating(*jumpTo, item.allDay));

    const qint64 firstWall = item.startWall.asUtcSeconds();
    qint64 taken = 1;
    Moment previous = start;
    for (int step = 0;; ++step) {
        if (step == maxRuleSteps || stepsLeft <= 0) {
            qCWarning(lcSources) << "Stopped expanding a calendar feed's repeat rule after" << step << "steps";
            break;
        }
        --stepsLeft;
        const icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next))
            break;
        const WallTime wall { next.year, next.month, next.day, next.is_date ? 0 : next.hour,
            next.is_date ? 0 : next.minute, next.is_date ? 0 : next.second };
        if (!wall.isValidDate() || wall.asUtcSeconds() <= firstWall)
            continue;
        const Moment moment = item.timeZone.fromWall(wall);
        if (moment >= limit)
            break;
        // Two wall times can name one moment (one skipped by a clock change): one occurrence.
        if (moment <= previous)
            continue;
        previous = moment;
        ++taken;
        if (!earliest || moment >= *earliest) {
            if (starts.size() >= std::size_t(maxOccurrencesPerItem))
                break;
            starts.push_back(moment);
        }
        if (count && taken >= *count)
            break;
    }
    return starts;
}

std::vector<ICSFeed::Occurrence> ICSFeed::occurrences(const std::vector<Item>& items, Moment from, Moment to)
{
    return occurrences(items, from, to, maxExpansionTime);
}

std::vector<ICSFeed::Occurrence> ICSFeed::occurrences(
    const std::vector<Item>& items, Moment from, Moment to, std::chrono::milliseconds timeLimit)
{
    QElapsedTimer expanding;
    expanding.start();
    bool outOfTime = false;
    std::set<std::pair<QString, double>> overridden;
    for (const Item& item : items) {
        if (item.recurrenceID)
            overridden.emplace(item.uid, item.recurrenceID->sinceReference());
    }
    auto inWindow = [&](Moment start, Moment end) { return end > from || (end == start && start >= from); };

    std::vector<Occurrence> result;
    auto full = [&] {
        if (result.size() < std::size_t(maxOccurrences))
            return false;
        qCWarning(lcSources) << "Calendar feed has more than" << maxOccurrences << "occurrences; showing the first";
        return true;
    };
    int stepsLeft = maxFeedRuleSteps;
    for (const Item& item : items) {
        if (item.cancelled || !item.start)
            continue;
        if (full())
            break;
        const Span span = spanOf(item);
        const bool recurring = (item.rrule || !item.rdates.empty()) && !item.recurrenceID;
        if (!recurring) {
            const Moment start = *item.start;
            const Moment end = endOf(item, span, start);
            if (start < to && inWindow(start, end))
                result.push_back({ &item, start, end });
            continue;
        }

        if (!outOfTime && std::chrono::milliseconds(expanding.elapsed()) >= timeLimit) {
            qCWarning(lcSources) << "Stopped expanding a calendar feed's repeat rules after" << timeLimit.count()
                                 << "ms; its other repeating events are left out";
            outOfTime = true;
        }
        if (outOfTime)
            continue;

        // Occurrences that start this long before the window cannot reach into it (a day-long
        // one may be two hours longer across a clock change).
        const double reach = span.days > 0 ? double(span.days) * 86400.0 + 7200.0 : span.seconds;
        std::vector<ExtraDate> starts;
        for (Moment start : expandRule(item, to, from.plusSeconds(-reach), stepsLeft))
            starts.push_back({ start, std::nullopt });
        for (const ExtraDate& extra : item.rdates) {
            if (extra.start < to)
                starts.push_back(extra);
        }
        std::stable_sort(
            starts.begin(), starts.end(), [](const ExtraDate& a, const ExtraDate& b) { return a.start < b.start; });
        starts.erase(std::unique(starts.begin(), starts.end(),
                         [](const ExtraDate& a, const ExtraDate& b) { return a.start == b.start; }),
            starts.end());

        std::set<qint64> excluded;
        for (Moment date : item.exdates)
            excluded.insert(wholeSeconds(date));
        for (const ExtraDate& occurrence : starts) {
            const Moment start = occurrence.start;
            const Moment end = occurrence.end ? *occurrence.end : endOf(item, span, start);
            if (!inWindow(start, end) || excluded.count(wholeSeconds(start))
                || overridden.count({ item.uid, start.sinceReference() }))
                continue;
            if (full())
                return result;
            result.push_back({ &item, start, end });
        }
    }
    return result;
}

QString ICSFeed::secondsText(Moment moment)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, moment.unixSeconds(), std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

std::vector<DashEvent> ICSFeed::events(const ICSSubscription& subscription, const std::vector<Occurrence>& occurrences)
{
    std::vector<DashEvent> events;
    events.reserve(occurrences.size());
    const QString prefix = Uuid::toText(subscription.id) + u'/';
    for (const Occurrence& occurrence : occurrences) {
        const Item& item = *occurrence.item;
        const QString category = item.categories.empty() ? QString() : item.categories.front();
        QString title = item.summary;
        if (!category.isEmpty() && item.summary.startsWith(category + u':', Qt::CaseInsensitive)) {
            QStringView rest = QStringView(item.summary).mid(category.size() + 1);
            while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
                rest = rest.mid(1);
            while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
                rest.chop(1);
            if (!rest.isEmpty())
                title = rest.toString();
        }
        DashEvent event;
        event.id = prefix + item.uid + u'@' + secondsText(occurrence.start);
        event.title = title;
        event.start = occurrence.start;
        event.end = occurrence.end;
        event.isAllDay = item.allDay;
        event.colorHex = subscription.colorHex;
        event.busyOnly = subscription.busyOnly;
        event.location = item.location;
        event.category = category;
        event.calendar = subscription.name;
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace korvel
