#pragma once

#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/ICSSubscription.h"
#include "TessiroKorvel/sources/IcsTimeZone.h"
#include "TessiroKorvel/sources/SourceFailure.h"
#include "platform/Moment.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

class HttpClient;

// Subscribed iCalendar feeds (RFC 5545): links, reading, recurrence and the events the
// cards draw. Everything but the fetch is a pure function of its arguments (and of the
// system's current zone) and may run on any thread.
//
// Feeds come from anywhere, so reading never fails on content: what cannot be read is
// skipped, and every loop is bounded by the size of the text or by the window asked for.
class ICSFeed
{
public:
    ICSFeed() = delete;

    using Parameters = std::map<QString, QString>; // upper-cased names
    using Rule = std::map<QString, QString>; // upper-cased part names, values as written

    // An extra date of a recurring event (RDATE); a period carries its own end.
    struct ExtraDate
    {
        Moment start;
        std::optional<Moment> end;
    };

    // One VEVENT.
    struct Item
    {
        QString uid;
        QString summary;
        std::optional<Moment> start;
        std::optional<Moment> end;
        std::optional<double> duration; // seconds, may be negative
        bool allDay = false;
        IcsTimeZone timeZone; // the reader sets the system's zone where the feed names none
        std::optional<Rule> rrule;
        std::vector<Moment> exdates;
        std::optional<Moment> recurrenceID;
        bool cancelled = false;
        QString location;
        std::vector<QString> categories;
        // DTSTART's date and time as written: the rule repeats that wall time, also when
        // the first day's clock change moved the start itself.
        WallTime startWall;
        std::vector<ExtraDate> rdates;
    };

    // One occurrence of an item inside a window; `item` points into the list it came from.
    struct Occurrence
    {
        const Item* item = nullptr;
        Moment start;
        Moment end;
    };

    // One content line, split.
    struct Property
    {
        QString name; // upper-cased
        Parameters parameters;
        QString value; // as it followed the colon
    };

    // A date or date-time value as read, with the zone it was read in.
    struct Date
    {
        Moment date;
        bool allDay = false;
        IcsTimeZone zone;
        WallTime wall; // as written
    };

    // The zones of one feed: its VTIMEZONE blocks by TZID, for names the zone database
    // does not know, and the system's zone for floating times. Resolved names are kept.
    class Zones
    {
    public:
        Zones();
        explicit Zones(std::map<QString, QByteArray> blocks);
        // Floating times read in `current` instead of the system's zone.
        explicit Zones(IcsTimeZone current);
        Zones(const Zones&) = delete;
        Zones& operator=(const Zones&) = delete;

        const IcsTimeZone& current() const { return m_current; }
        std::optional<IcsTimeZone> resolve(const QString& name);

    private:
        IcsTimeZone m_current;
        std::map<QString, QByteArray> m_blocks;
        std::map<QString, std::optional<IcsTimeZone>> m_resolved;
    };

    // What a fetch reports when the link or the answer is no calendar.
    class Failure : public SourceFailure
    {
    public:
        enum class Kind { http, badURL, notCalendar };

        static Failure http(int status) { return Failure(Kind::http, status); }
        static Failure badURL() { return Failure(Kind::badURL); }
        static Failure notCalendar() { return Failure(Kind::notCalendar); }

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        QString text() const;
        QString description() const override { return text(); }

    private:
        explicit Failure(Kind kind, int status = 0);
        Kind m_kind;
        int m_status;
    };

    // One GET as the program's HTTP client makes it: the answer's status and at most
    // `maxBytes` of its body. A transfer that fails, or takes longer than `timeLimit`, throws
    // the client's SourceFailure.
    struct Download
    {
        int status = 0;
        QByteArray body;
    };
    using Get = std::function<QCoro::Task<Download>(QUrl url, std::chrono::milliseconds timeLimit, qint64 maxBytes)>;

    // The GET of the program's HTTP client, the time limit both its total and its idle one.
    static Get overHttp(std::shared_ptr<HttpClient> http);

    static constexpr std::chrono::seconds fetchTimeLimit { 20 };
    static constexpr qint64 maxFeedBytes = 20 * 1024 * 1024;

    // The text of the feed behind a link; throws Failure, or the client's failure.
    static QCoro::Task<QString> fetch(Get get, QString link);
    // The subscription's events in [from, to), fetched afresh. The reading and expanding run
    // on a worker thread.
    static QCoro::Task<std::vector<DashEvent>> subscriptionEvents(
        Get get, ICSSubscription subscription, Moment from, Moment to);

    // Links.
    static std::optional<QUrl> normalizedURL(const QString& link);
    static bool isZelquistLink(const QString& link);

    // The text of a fetched body: lines unfolded octet by octet (a fold may split a
    // character), then read as UTF-8, or as Latin-1 when that fails; none when it holds
    // no calendar.
    static std::optional<QString> feedText(const QByteArray& body);

    // The feed's events in file order.
    static std::vector<Item> parse(const QString& text);
    static std::optional<QString> calendarName(const QString& text);

    static std::optional<Date> parseDate(QStringView value, const Parameters& parameters, Zones& zones);
    static std::optional<Date> parseDate(QStringView value, const Parameters& parameters);
    static std::optional<IcsTimeZone> timeZone(const QString& name);
    static std::optional<Property> splitProperty(QStringView line);
    static QString unescapeText(QStringView text);
    static std::optional<double> parseDuration(QStringView text);

    // The starts of a recurring item's DTSTART and RRULE, ascending, before `windowEnd`
    // (and UNTIL). Starts before `earliest` may be left out: an open-ended rule then jumps
    // there instead of walking from a DTSTART decades back.
    static std::vector<Moment> expandRule(const Item& item, Moment windowEnd, std::optional<Moment> earliest = {});

    // The occurrences inside [from, to), in item order. Repeat rules stop being expanded once
    // the feed's expansion has taken `timeLimit`: libical may search a rule that never
    // matches up to the year 2582 before it says so, seconds each.
    static std::vector<Occurrence> occurrences(const std::vector<Item>& items, Moment from, Moment to);
    static std::vector<Occurrence> occurrences(
        const std::vector<Item>& items, Moment from, Moment to, std::chrono::milliseconds timeLimit);

    // One event per occurrence, under the subscription's id, colour and name.
    static std::vector<DashEvent> events(
        const ICSSubscription& subscription, const std::vector<Occurrence>& occurrences);
    // An event id's seconds: shortest decimal text, with ".0" for a whole number.
    static QString secondsText(Moment moment);

    // Bounds on what one feed can make us hold or compute. A rule walks one step per
    // instance it passes; open rules skip to the window, so only counted rules that began
    // long ago (or repeat every second) walk far.
    static constexpr int maxItems = 100000;
    static constexpr int maxOccurrencesPerItem = 10000;
    static constexpr int maxOccurrences = 100000;
    static constexpr int maxRuleSteps = 200000;
    static constexpr int maxFeedRuleSteps = 2000000;
    static constexpr std::chrono::seconds maxExpansionTime { 10 };

private:
    static std::vector<Moment> expandRule(
        const Item& item, Moment windowEnd, std::optional<Moment> earliest, int& stepsLeft);
};

} // namespace korvel
