/*
 * Reads iCalendar feeds. A link is normalised and fetched through an injected Get, and the body is
 * decoded to text. parse then unfolds that text, gathers its VTIMEZONE blocks into a Zones, and
 * walks the lines, turning each top-level VEVENT's properties into an Item through splitProperty
 * and apply. Date values go through parseDate, which resolves TZID names through Zones: database
 * name, Windows name, trailing Area/City, then the feed's own block, with each answer cached.
 * Fetching is a coroutine, while decoding and parsing run on worker threads; loops are bounded by
 * the text or by fixed caps on blocks, cached names and items.
 */
#include "TessiroKorvel/sources/ICSFeed.h"

#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/SourcesLog.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include <qcoro/qcorofuture.h>

#ifndef KORVEL_ZELQUIST_HOST
// Fallback when the build defines no host for isZelquistLink to match as a suffix.
#define KORVEL_ZELQUIST_HOST "zelquist.com"
#endif

namespace korvel {

namespace {

// A VTIMEZONE block is a few dozen lines; anything far larger is no zone.
constexpr qsizetype maxZoneBlock = 256 * 1024;
// Caps the VTIMEZONE blocks kept per feed and, times four, the names Zones::resolve caches.
constexpr std::size_t maxZoneBlocks = 1000;

// "NAME=VALUE" split at its first "=", both sides non-empty.
std::optional<std::pair<QStringView, QStringView>> nameAndValue(QStringView piece)
{
    // Leading '=' characters are dropped before the split, so "==X=1" reads as X and 1; a piece
    // without '=' yields none.
    while (piece.startsWith(u'='))
        piece = piece.mid(1);
    const qsizetype equals = piece.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    QStringView value = piece.mid(equals + 1);
    // The same on the value side: "A==b" gives A and b, while "A=" or "A==" yields none.
    while (value.startsWith(u'='))
        value = value.mid(1);
    if (value.isEmpty())
        return std::nullopt;
    return std::pair { piece.left(equals), value };
}

// Only spaces and tabs: a date value keeps any other character, and so fails to read.
QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// Calls `visit` with every non-empty line of unfolded text.
template <typename Visit> void forEachLine(const QString& text, Visit visit)
{
    // The text must already be unfolded and use bare LF; a '\r' left in a line stays part of it.
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        if (end > start) {
            // A visitor returning false ends the walk at once; parse uses this to stop at maxItems
            // and calendarName to stop at its first match.
            if (!visit(all.mid(start, end - start)))
                return;
        }
        // Also steps past the last line when no newline ends the text, because end then equals the
        // size.
        start = end + 1;
    }
}

// CRLF becomes LF first, so a fold written as CRLF plus a space or tab is caught by the two
// removals below, which join each continuation line onto the one before it.
QString unfolded(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n "), QString());
    text.replace(QLatin1String("\n\t"), QString());
    return text;
}

// Reads exactly `count` decimal digits from `at`; a non-digit or running past the end gives none.
// For example, digits("x0042", 1, 4) is 42 and digits("x0042", 3, 4) is none.
std::optional<int> digits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

// Reads the leading yyyyMMdd and ignores anything after it; a day that isValidDate refuses yields
// none.
std::optional<WallTime> readDay(QStringView text)
{
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 4, 2);
    const auto day = digits(text, 6, 2);
    if (!year || !month || !day)
        return std::nullopt;
    WallTime wall { *year, *month, *day };
    if (!wall.isValidDate())
        return std::nullopt;
    return wall;
}

// "yyyyMMdd'T'HHmm" or "yyyyMMdd'T'HHmmss", the whole text.
std::optional<WallTime> readDateTime(QStringView text)
{
    // Thirteen characters mean no seconds and fifteen mean seconds. Fourteen counts as withSeconds
    // and so fails the length check, as does any other length or a missing 'T' at index 8.
    const bool withSeconds = text.size() >= 14;
    if (text.size() != (withSeconds ? 15 : 13) || text[8] != u'T')
        return std::nullopt;
    std::optional<WallTime> wall = readDay(text);
    const auto hour = digits(text, 9, 2);
    const auto minute = digits(text, 11, 2);
    const auto second = withSeconds ? digits(text, 13, 2) : std::optional<int>(0);
    // Hour 23, minute 59 and second 59 are the largest accepted, so a second of 60 is refused.
    if (!wall || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    wall->hour = *hour;
    wall->minute = *minute;
    wall->second = *second;
    return wall;
}

const std::map<QString, QString>& windowsZones()
{
    // Built once on first use. Only these exact Windows names map; others fall through to the
    // pattern match in timeZone.
    static const std::map<QString, QString> table {
        { QStringLiteral("Eastern Standard Time"), QStringLiteral("America/New_York") },
        { QStringLiteral("Central Standard Time"), QStringLiteral("America/Chicago") },
        { QStringLiteral("Mountain Standard Time"), QStringLiteral("America/Denver") },
        { QStringLiteral("US Mountain Standard Time"), QStringLiteral("America/Phoenix") },
        { QStringLiteral("Pacific Standard Time"), QStringLiteral("America/Los_Angeles") },
        { QStringLiteral("Alaskan Standard Time"), QStringLiteral("America/Anchorage") },
        { QStringLiteral("Hawaiian Standard Time"), QStringLiteral("Pacific/Honolulu") },
        { QStringLiteral("GMT Standard Time"), QStringLiteral("Europe/London") },
        { QStringLiteral("W. Europe Standard Time"), QStringLiteral("Europe/Berlin") },
        { QStringLiteral("Romance Standard Time"), QStringLiteral("Europe/Paris") },
        { QStringLiteral("Central Europe Standard Time"), QStringLiteral("Europe/Budapest") },
        { QStringLiteral("UTC"), QStringLiteral("UTC") },
    };
    return table;
}

// Strips any run of quotes and slashes at either end, so "/Custom/Zone" becomes Custom/Zone; inner
// slashes stay.
QString trimQuotesAndSlashes(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto strip = [](QChar c) { return c == u'"' || c == u'/'; };
    while (begin < end && strip(name[begin]))
        ++begin;
    while (end > begin && strip(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

// Empty pieces are dropped, so "a,,b" gives two.
std::vector<QString> pieces(QStringView text, QChar separator)
{
    std::vector<QString> result;
    for (QStringView piece : text.split(separator, Qt::SkipEmptyParts))
        result.push_back(piece.toString());
    return result;
}

// The VTIMEZONE blocks of a feed by their TZID; the first block of a name counts.
std::map<QString, QByteArray> zoneBlocks(const QString& text)
{
    // Each block is the raw lines from BEGIN:VTIMEZONE to its own END, re-joined with LF and kept
    // as UTF-8 for IcsTimeZone::fromVTimezone.
    std::map<QString, QByteArray> blocks;
    bool inZone = false;
    // depth counts nested components such as STANDARD or DAYLIGHT, so their END lines and their
    // TZID-like lines are not taken for the zone's own.
    int depth = 0;
    QString block;
    QString tzid;
    forEachLine(text, [&](QStringView line) {
        if (!inZone) {
            if (line == u"BEGIN:VTIMEZONE") {
                inZone = true;
                depth = 0;
                block = line.toString() + u'\n';
                tzid.clear();
            }
            return true;
        }
        // A block that would pass maxZoneBlock is dropped whole, and scanning goes back to looking
        // for the next BEGIN:VTIMEZONE.
        if (block.size() + line.size() > maxZoneBlock) {
            inZone = false;
            block.clear();
            return true;
        }
        block += line;
        block += u'\n';
        if (line.startsWith(u"BEGIN:")) {
            ++depth;
        } else if (depth == 0 && line == u"END:VTIMEZONE") {
            inZone = false;
            // A block without a TZID is dropped. emplace leaves an earlier block of the same name
            // in place, which is why the first one counts.
            if (!tzid.isEmpty() && blocks.size() < maxZoneBlocks)
                blocks.emplace(tzid, block.toUtf8());
            block.clear();
        } else if (line.startsWith(u"END:")) {
            // Clamped at zero so a stray END cannot push depth negative and hide the zone's own
            // END:VTIMEZONE.
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && tzid.isEmpty()) {
            // Only the first TZID at the zone's own level is taken.
            if (auto property = ICSFeed::splitProperty(line); property && property->name == u"TZID")
                tzid = property->value;
        }
        return true;
    });
    return blocks;
}

void applyRule(ICSFeed::Item& item, QStringView value)
{
    // Each ';'-separated NAME=VALUE part goes in under its upper-cased name. A repeated part
    // overwrites, parts without a value are skipped, and a later RRULE replaces the whole rule.
    ICSFeed::Rule rule;
    for (QStringView piece : value.split(u';', Qt::SkipEmptyParts)) {
        if (const auto part = nameAndValue(piece))
            rule[part->first.toString().toUpper()] = part->second.toString();
    }
    item.rrule = std::move(rule);
}

void applyExtraDates(ICSFeed::Item& item, const ICSFeed::Property& property, ICSFeed::Zones& zones)
{
    const auto value = property.parameters.find(QStringLiteral("VALUE"));
    // With VALUE=PERIOD each piece is start/end or start/duration; otherwise each piece is a plain
    // date or date-time.
    const bool periods = value != property.parameters.end() && value->second.toUpper() == u"PERIOD";
    ICSFeed::Parameters dateParameters = property.parameters;
    // The remaining parameters, such as TZID, still govern how each half is read.
    if (periods)
        dateParameters.erase(QStringLiteral("VALUE"));
    for (QStringView piece : QStringView(property.value).split(u',', Qt::SkipEmptyParts)) {
        if (!periods) {
            if (auto date = ICSFeed::parseDate(piece, dateParameters, zones))
                item.rdates.push_back({ date->date, std::nullopt });
            continue;
        }
        const qsizetype slash = piece.indexOf(u'/');
        // A period piece without '/' or with an unreadable start is skipped entirely.
        if (slash < 0)
            continue;
        const auto start = ICSFeed::parseDate(piece.left(slash), dateParameters, zones);
        if (!start)
            continue;
        const QStringView rest = piece.mid(slash + 1);
        std::optional<Moment> end;
        // A duration end is kept only when positive, and an explicit end only when later than the
        // start; otherwise the date is added with no end of its own. For example, a start with
        // PT1H ends 3600 seconds later.
        if (rest.startsWith(u'P') || rest.startsWith(u'+') || rest.startsWith(u'-')) {
            if (auto seconds = ICSFeed::parseDuration(rest); seconds && *seconds > 0)
                end = start->date.plusSeconds(*seconds);
        } else if (auto date = ICSFeed::parseDate(rest, dateParameters, zones); date && date->date > start->date) {
            end = date->date;
        }
        item.rdates.push_back({ start->date, end });
    }
}

void apply(ICSFeed::Item& item, const ICSFeed::Property& property, ICSFeed::Zones& zones)
{
    // Names are matched upper-cased and unknown ones are ignored. A repeated property overwrites
    // the earlier value, except EXDATE and RDATE, which add to their lists.
    const QString& name = property.name;
    if (name == u"UID") {
        item.uid = property.value;
    } else if (name == u"SUMMARY") {
        item.summary = ICSFeed::unescapeText(property.value);
    } else if (name == u"LOCATION") {
        item.location = ICSFeed::unescapeText(property.value);
    } else if (name == u"CATEGORIES") {
        std::vector<QString> categories;
        // Each comma piece is unescaped separately, pieces left empty are dropped, and a later
        // CATEGORIES replaces the whole list.
        for (const QString& piece : pieces(property.value, u',')) {
            QString category = ICSFeed::unescapeText(piece);
            if (!category.isEmpty())
                categories.push_back(std::move(category));
        }
        item.categories = std::move(categories);
    } else if (name == u"STATUS") {
        // Any STATUS other than CANCELLED, in any letter case, clears the flag again.
        item.cancelled = property.value.toUpper() == u"CANCELLED";
    } else if (name == u"DTSTART") {
        // An unreadable DTSTART leaves any earlier start untouched. A readable one also sets
        // allDay, the item's zone and the wall time the rule repeats.
        if (auto date = ICSFeed::parseDate(property.value, property.parameters, zones)) {
            item.start = date->date;
            item.allDay = date->allDay;
            item.timeZone = date->zone;
            item.startWall = date->wall;
        }
    } else if (name == u"DTEND") {
        const auto date = ICSFeed::parseDate(property.value, property.parameters, zones);
        // Unlike DTSTART, an unreadable DTEND clears any end already set.
        item.end = date ? std::optional<Moment>(date->date) : std::nullopt;
    } else if (name == u"DURATION") {
        // Unreadable text leaves duration as none.
        item.duration = ICSFeed::parseDuration(property.value);
    } else if (name == u"RRULE") {
        applyRule(item, property.value);
    } else if (name == u"EXDATE") {
        for (QStringView piece : QStringView(property.value).split(u',', Qt::SkipEmptyParts)) {
            if (auto date = ICSFeed::parseDate(piece, property.parameters, zones))
                item.exdates.push_back(date->date);
        }
    } else if (name == u"RDATE") {
        applyExtraDates(item, property, zones);
    } else if (name == u"RECURRENCE-ID") {
        const auto date = ICSFeed::parseDate(property.value, property.parameters, zones);
        item.recurrenceID = date ? std::optional<Moment>(date->date) : std::nullopt;
    }
}

} // namespace

QString ICSFeed::Failure::text() const
{
    // Only http uses the stored status; for example, 404 gives "server answered 404".
    switch (m_kind) {
    case Kind::http:
        return QStringLiteral("server answered ") + QString::number(m_status);
    case Kind::badURL:
        return QStringLiteral("not a calendar link");
    case Kind::notCalendar:
        return QStringLiteral("that link isn't an iCal feed");
    }
    return {};
}

ICSFeed::Failure::Failure(Kind kind, int status)
    : m_kind(kind)
    , m_status(status)
{
    // Called only after kind and status are stored.
    setWhat();
}

// The system's zone is read once here, and every floating time read through this Zones uses it.
ICSFeed::Zones::Zones()
    : m_current(IcsTimeZone::current())
{
}

ICSFeed::Zones::Zones(std::map<QString, QByteArray> blocks)
    : m_current(IcsTimeZone::current())
    , m_blocks(std::move(blocks))
{
}

// Without blocks, only database names, Windows names and pattern names resolve.
ICSFeed::Zones::Zones(IcsTimeZone current)
    : m_current(std::move(current))
{
}

std::optional<IcsTimeZone> ICSFeed::Zones::resolve(const QString& name)
{
    // Hits and misses are both cached, so each name is resolved at most once while the cache has
    // room.
    if (auto known = m_resolved.find(name); known != m_resolved.end())
        return known->second;
    std::optional<IcsTimeZone> zone = ICSFeed::timeZone(name);
    // A name the database does not know (a custom or Windows name) may be defined by
    // the feed itself.
    if (!zone) {
        // Looks up the feed's blocks by the name as given, then with quotes and slashes stripped.
        auto block = m_blocks.find(name);
        if (block == m_blocks.end())
            block = m_blocks.find(trimQuotesAndSlashes(name));
        if (block != m_blocks.end())
            zone = IcsTimeZone::fromVTimezone(block->first, block->second);
    }
    // Past 4000 cached names, further answers are still returned but not stored.
    if (m_resolved.size() < maxZoneBlocks * 4)
        m_resolved.emplace(name, zone);
    return zone;
}

std::optional<QUrl> ICSFeed::normalizedURL(const QString& link)
{
    QString text = link.trimmed();
    if (text.startsWith(QLatin1String("webcal://"), Qt::CaseInsensitive))
        text.replace(0, 9, QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Any scheme other than http or https, compared lower-cased, is refused.
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

bool ICSFeed::isZelquistLink(const QString& link)
{
    const std::optional<QUrl> url = normalizedURL(link);
    if (!url || url->host().isEmpty())
        return false;
    // The host must end with the configured host, compared lower-cased, and the path must begin
    // with /ics/.
    return url->host().toLower().endsWith(QStringLiteral(KORVEL_ZELQUIST_HOST))
        && url->path().startsWith(QLatin1String("/ics/"));
}

ICSFeed::Get ICSFeed::overHttp(std::shared_ptr<HttpClient> http)
{
    // The lambda holds the shared_ptr, which keeps the client alive as long as the Get exists.
    return [http](QUrl url, std::chrono::milliseconds timeLimit, qint64 maxBytes) -> QCoro::Task<Download> {
        HttpClient::Request request;
        request.url = std::move(url);
        request.limits = { timeLimit, timeLimit, maxBytes };
        QCoro::Task<HttpClient::Response> getting = http->get(std::move(request));
        HttpClient::Response response = co_await std::move(getting);
        // Only the status and body are passed on; anything the client throws propagates out of the
        // awaiting task.
        co_return Download { response.status, std::move(response.body) };
    };
}

QCoro::Task<QString> ICSFeed::fetch(Get get, QString link)
{
    const std::optional<QUrl> url = normalizedURL(link);
    // Thrown before any request when the link is not an http, https or webcal address.
    if (!url)
        throw Failure::badURL();
    const Download download = co_await get(*url, fetchTimeLimit, maxFeedBytes);
    // Any status outside 200 to 299 fails with that status, such as 304 or 404.
    if (download.status < 200 || download.status > 299)
        throw Failure::http(download.status);
    // Named before it is awaited: GCC destroys the captures of a temporary lambda inside a
    // co_await expression twice.
    QFuture<std::optional<QString>> decoding = QtConcurrent::run([body = download.body] { return feedText(body); });
    std::optional<QString> text = co_await decoding;
    // None from feedText means the body decoded but held no BEGIN:VCALENDAR.
    if (!text)
        throw Failure::notCalendar();
    co_return std::move(*text);
}

QCoro::Task<std::vector<DashEvent>> ICSFeed::subscriptionEvents(
    Get get, ICSSubscription subscription, Moment from, Moment to)
{
    // Fetch failures propagate from here unchanged.
    QString text = co_await fetch(std::move(get), subscription.url);
    // The text is moved and the subscription copied into the worker, which parses, expands over
    // [from, to) and builds the events away from the calling thread.
    QFuture<std::vector<DashEvent>> reading = QtConcurrent::run([text = std::move(text), subscription, from, to] {
        const std::vector<Item> items = parse(text);
        return events(subscription, occurrences(items, from, to));
    });
    co_return co_await reading;
}

std::optional<QString> ICSFeed::feedText(const QByteArray& body)
{
    // Unfold before decoding: a fold between the bytes of one character would otherwise
    // make the whole feed read as Latin-1.
    QByteArray bytes = body;
    bytes.replace("\r\n", "\n");
    bytes.replace("\n ", "");
    bytes.replace("\n\t", "");
    // The whole buffer is decoded at once, so one invalid sequence anywhere switches the entire
    // feed to Latin-1 instead of mixing the two encodings.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // The marker may appear anywhere but only in upper case; nothing else about the structure is
    // checked here.
    if (!text.contains(QLatin1String("BEGIN:VCALENDAR")))
        return std::nullopt;
    return text;
}

std::vector<ICSFeed::Item> ICSFeed::parse(const QString& feed)
{
    // Unfolded again because parse may receive text that never went through feedText.
    const QString text = unfolded(feed);
    // Zone blocks are gathered in a first pass, so a TZID used before its VTIMEZONE still
    // resolves.
    Zones zones(zoneBlocks(text));
    std::vector<Item> items;
    std::optional<Item> open;
    int depth = 0;
    forEachLine(text, [&](QStringView line) {
        if (line == u"BEGIN:VEVENT") {
            // A BEGIN:VEVENT while one is open discards the open one and starts afresh.
            open.emplace();
            // The default zone until a DTSTART is read; apply overwrites it from the start date.
            open->timeZone = zones.current();
            depth = 0;
            return true;
        }
        if (line == u"END:VEVENT") {
            // Events without a readable DTSTART are dropped.
            if (open && open->start)
                items.push_back(std::move(*open));
            open.reset();
            // Checked after each close, so at most maxItems items are kept and the rest of the
            // text is not read.
            if (items.size() >= std::size_t(maxItems)) {
                qCWarning(lcSources) << "Calendar feed has more than" << maxItems << "events; reading the first ones";
                return false;
            }
            return true;
        }
        if (!open)
            return true;
        if (line.startsWith(u"BEGIN:")) {
            ++depth;
            return true;
        }
        if (line.startsWith(u"END:")) {
            depth = std::max(0, depth - 1);
            return true;
        }
        // Lines of nested components such as VALARM are skipped, so their properties never reach
        // the event.
        if (depth > 0)
            return true;
        if (auto property = splitProperty(line))
            apply(*open, *property, zones);
        return true;
    });
    return items;
}

std::optional<QString> ICSFeed::calendarName(const QString& feed)
{
    QString text = feed;
    // Only line endings are normalised here; lines are not unfolded.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::optional<QString> name;
    forEachLine(text, [&](QStringView line) {
        // The name is looked for only in the calendar's header, before the first event.
        if (line == u"BEGIN:VEVENT")
            return false;
        if (!line.startsWith(u"X-WR-CALNAME", Qt::CaseInsensitive))
            return true;
        const auto property = splitProperty(line);
        if (!property)
            return true;
        const QString value = unescapeText(property->value);
        if (!value.isEmpty())
            name = value;
        // The first X-WR-CALNAME line that splits ends the search, even when its value unescapes
        // to empty.
        return false;
    });
    return name;
}

std::optional<ICSFeed::Property> ICSFeed::splitProperty(QStringView line)
{
    if (line.isEmpty())
        return std::nullopt;
    // A colon inside double quotes, as in a quoted parameter value, does not end the name part.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') {
            quoted = !quoted;
        } else if (line[i] == u':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return std::nullopt;
    // The first ';' piece is the name and the rest are parameters. For example,
    // "SUMMARY;LANGUAGE=en:Hi" gives SUMMARY, LANGUAGE set to en, and the value Hi.
    const QList<QStringView> head = line.left(colon).split(u';', Qt::SkipEmptyParts);
    if (head.isEmpty())
        return std::nullopt;
    Property property;
    property.name = head.first().toString().toUpper();
    property.value = line.mid(colon + 1).toString();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const auto parameter = nameAndValue(head[i]);
        if (!parameter)
            continue;
        QStringView value = parameter->second;
        while (value.startsWith(u'"'))
            value = value.mid(1);
        while (value.endsWith(u'"'))
            value.chop(1);
        // Quotes around a parameter value are dropped. A repeated parameter overwrites the earlier
        // one, and one without a value is skipped.
        property.parameters[parameter->first.toString().toUpper()] = value.toString();
    }
    return property;
}

QString ICSFeed::unescapeText(QStringView text)
{
    // A backslash takes the next character literally, except n or N, which become a space: a\,b\nc
    // becomes "a,b c". A lone trailing backslash is kept, and the result is trimmed.
    QString result;
    result.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype slash = text.indexOf(u'\\', at);
        if (slash < 0 || slash + 1 == text.size()) {
            result += text.mid(at);
            break;
        }
        result += text.mid(at, slash - at);
        const QChar next = text[slash + 1];
        result += (next == u'n' || next == u'N') ? QChar(u' ') : next;
        at = slash + 2;
    }
    return result.trimmed();
}

std::optional<double> ICSFeed::parseDuration(QStringView text)
{
    double total = 0;
    double number = 0;
    bool negative = false;
    for (QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        // Signs and the P and T markers are skipped wherever they appear, and a '-' anywhere makes
        // the whole total negative.
        if (u == u'-') {
            negative = true;
        } else if (u == u'P' || u == u'T' || u == u'+') {
        } else if (u >= u'0' && u <= u'9') {
            // Digits build a number that the next unit letter multiplies, so P1DT2H gives 86400 +
            // 7200 = 93600. Digits with no unit after them are discarded, and empty text gives 0.
            number = number * 10 + (u - u'0');
        } else {
            double unit = 0;
            switch (u) {
            case u'W':
                unit = 7 * 86400;
                break;
            case u'D':
                unit = 86400;
                break;
            case u'H':
                unit = 3600;
                break;
            case u'M':
                unit = 60;
                break;
            case u'S':
                unit = 1;
                break;
            default:
                // Any other character makes the whole duration unreadable.
                return std::nullopt;
            }
            total += number * unit;
            number = 0;
        }
    }
    // Beyond any calendar: a length like that only overflows the arithmetic after it.
    if (!std::isfinite(total) || total > 1e12)
        return std::nullopt;
    return negative ? -total : total;
}

std::optional<IcsTimeZone> ICSFeed::timeZone(const QString& rawName)
{
    // Tried in order: the name as a database zone, then a known Windows name, then a trailing
    // Area/City part, so "Custom America/Chicago" resolves as America/Chicago.
    const QString name = trimQuotesAndSlashes(rawName);
    if (auto zone = IcsTimeZone::named(name))
        return zone;
    if (auto windows = windowsZones().find(name); windows != windowsZones().end())
        return IcsTimeZone::named(windows->second);
    static const QRegularExpression tail(QStringLiteral("[A-Za-z]+/[A-Za-z_]+$"));
    if (const QRegularExpressionMatch match = tail.match(name); match.hasMatch())
        return IcsTimeZone::named(match.captured());
    return std::nullopt;
}

std::optional<ICSFeed::Date> ICSFeed::parseDate(QStringView rawValue, const Parameters& parameters)
{
    // A fresh Zones, so floating times use the system's zone and no feed blocks are known.
    Zones zones;
    return parseDate(rawValue, parameters, zones);
}

std::optional<ICSFeed::Date> ICSFeed::parseDate(QStringView rawValue, const Parameters& parameters, Zones& zones)
{
    QStringView value = trimSpacesAndTabs(rawValue);
    const auto valueType = parameters.find(QStringLiteral("VALUE"));
    // VALUE=DATE, or eight characters without a 'T', makes an all-day date. With VALUE=DATE,
    // readDay ignores any characters after the day.
    const bool dateOnly = (valueType != parameters.end() && valueType->second.toUpper() == u"DATE")
        || (value.size() == 8 && !value.contains(u'T'));
    if (dateOnly) {
        const std::optional<WallTime> day = readDay(value);
        if (!day)
            return std::nullopt;
        // All-day dates are read in the current zone, whatever TZID says.
        return Date { zones.current().fromWall(*day), true, zones.current(), *day };
    }
    IcsTimeZone zone = zones.current();
    // A trailing Z means UTC and takes precedence over any TZID.
    if (value.endsWith(u'Z')) {
        zone = IcsTimeZone::utc();
        value.chop(1);
    } else if (auto tzid = parameters.find(QStringLiteral("TZID")); tzid != parameters.end()) {
        // A TZID that resolves nowhere leaves the time floating in the current zone.
        if (auto resolved = zones.resolve(tzid->second))
            zone = *resolved;
    }
    const std::optional<WallTime> wall = readDateTime(value);
    if (!wall)
        return std::nullopt;
    // The written wall time is kept beside the instant, so a rule can repeat it.
    return Date { zone.fromWall(*wall), false, zone, *wall };
}

} // namespace korvel
