/*
 * Runs the command line's weather and news tries and the "--city" look-up against the shared
 * `Sources`, and turns each result or failure into printed lines and an exit status. `weather` and
 * `lookUpCity` catch any failure except `Cancelled`. They hand it to `describe`, which rethrows
 * the stored exception to sort it by type into a sentence and a kind line; the two `kindName`
 * overloads supply the kind's word. `news` makes feeds from typed addresses through
 * `feedForAddress` and uses the settings' feeds only when none is typed. Each coroutine copies the
 * members it reads after its first wait into locals, because the object may be gone by the time
 * the task resumes.
 */
#include "TessiroKorvel/sources/commands/SourceCommands.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/NewsCard.h"
#include "TessiroKorvel/model/WeatherCode.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/WeatherService.h"
#include "platform/AsyncErrors.h"

#include <QUrl>
#include <QUuid>
#include <charconv>
#include <cmath>

namespace korvel {

namespace {

// Gives the word printed after "HttpError" for each kind. The return after the switch covers a
// value outside the listed kinds, so every input gets a word.
QString kindName(HttpError::Kind kind)
{
    switch (kind) {
    case HttpError::Kind::badAddress:
        return QStringLiteral("badAddress");
    case HttpError::Kind::timedOut:
        return QStringLiteral("timedOut");
    case HttpError::Kind::noSuchHost:
        return QStringLiteral("noSuchHost");
    case HttpError::Kind::refused:
        return QStringLiteral("refused");
    case HttpError::Kind::offline:
        return QStringLiteral("offline");
    case HttpError::Kind::notTrusted:
        return QStringLiteral("notTrusted");
    case HttpError::Kind::connectionLost:
        return QStringLiteral("connectionLost");
    case HttpError::Kind::redirectLoop:
        return QStringLiteral("redirectLoop");
    case HttpError::Kind::redirectRefused:
        return QStringLiteral("redirectRefused");
    case HttpError::Kind::httpStatus:
        return QStringLiteral("httpStatus");
    case HttpError::Kind::tooLarge:
        return QStringLiteral("tooLarge");
    case HttpError::Kind::unexpectedContent:
        return QStringLiteral("unexpectedContent");
    case HttpError::Kind::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// Gives the word printed after "WeatherService.Failure". As above, the final return covers a value
// outside the two listed kinds.
QString kindName(WeatherService::Failure::Kind kind)
{
    switch (kind) {
    case WeatherService::Failure::Kind::noResults:
        return QStringLiteral("noResults");
    case WeatherService::Failure::Kind::bad:
        return QStringLiteral("bad");
    }
    return QStringLiteral("bad");
}

// The failure's sentence, and the line under it that says which failure it was
// (its area and kind, and the status for an HTTP answer).
std::pair<QString, QString> describe(std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is learned. The handlers are tried in order,
    // so a type listed earlier is matched before SourceFailure or std::exception when it derives
    // from them. An exception derived from none of them propagates out of `describe`.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& failure) {
        QString kind = QStringLiteral("HttpError ") + kindName(failure.kind());
        // Only a status failure gets its number appended, for example "HttpError httpStatus 404".
        if (failure.kind() == HttpError::Kind::httpStatus)
            kind += QLatin1Char(' ') + QString::number(failure.status());
        return { failure.description(), kind };
    } catch (const WeatherService::Failure& failure) {
        return { failure.description(), QStringLiteral("WeatherService.Failure ") + kindName(failure.kind()) };
    } catch (const SourceFailure& failure) {
        return { failure.description(), QStringLiteral("SourceFailure") };
    } catch (const std::exception& other) {
        return { QString::fromUtf8(other.what()), QStringLiteral("std::exception") };
    }
}

} // namespace

SourceCommands::SourceCommands(std::shared_ptr<Sources> sources, LocalCalendar calendar, Print print, Now now)
    : m_sources(std::move(sources))
    , m_calendar(std::move(calendar))
    , m_print(std::move(print))
    , m_now(std::move(now))
{
}

QCoro::Task<int> SourceCommands::weather(DashSettings settings)
{
    const Print print = m_print; // this may be gone once the task waits
    // Without a place nothing is requested; this is the only path that returns 1.
    if (!settings.place) {
        print(QStringLiteral("no place chosen"));
        co_return 1;
    }
    const WeatherPlace place = *settings.place;
    try {
        // The forecast service is the only weather here: there is no system
        // weather service to ask first.
        const WeatherReport report = co_await m_sources->weatherReport(place, settings.tempUnit);
        print(QStringLiteral("open-meteo: %1 %2 %3, %4 days")
                  .arg(place.label(), degreesText(report.temperature), weatherCodeText(report.code))
                  .arg(report.days.size()));
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // Prints two lines: the failure's sentence, then its kind indented by two spaces. Status
        // stays 0, as after a report.
        const auto [sentence, kind] = describe(std::current_exception());
        print(QStringLiteral("open-meteo error: ") + sentence);
        print(QStringLiteral("  ") + kind);
    }
    co_return 0;
}

QCoro::Task<int> SourceCommands::news(DashSettings settings, QStringList addresses)
{
    const Print print = m_print;
    const Now now = m_now;
    const LocalCalendar calendar = m_calendar;
    std::vector<NewsFeed> feeds;
    // Every typed address becomes a feed. The settings' feeds are used only when nothing was
    // typed, so typed addresses replace them rather than add to them.
    for (const QString& address : addresses)
        feeds.push_back(feedForAddress(address));
    if (feeds.empty())
        feeds = settings.newsFeeds;
    // Neither typed addresses nor settings gave a feed, so the command ends with 2 and makes no
    // request.
    if (feeds.empty()) {
        print(QStringLiteral("no news feeds (Easel \u203A News, or news URL\u2026)"));
        co_return 2;
    }

    // At most 20 headlines across all feeds. This wait has no catch, so anything it throws leaves
    // the task; the notes printed below come from the merged result.
    const NewsFeeds::Merged merged = co_await m_sources->news().headlines(feeds, 20);
    for (const QString& note : merged.notes)
        print(QStringLiteral("note: ") + note);
    // Read once so that every headline's age counts from the same moment.
    const Moment present = now();
    for (const Headline& headline : merged.headlines) {
        // A headline whose age cannot be given shows "-" in the age column.
        const QString age = headlineAgeText(headline, present, calendar).value_or(QStringLiteral("-"));
        print(age + QLatin1Char('\t') + headline.source + QLatin1Char('\t') + headline.title);
    }
    print(QStringLiteral("%1 headline(s) from %2 feed(s)").arg(merged.headlines.size()).arg(feeds.size()));
    // 1 when no headline came, even if notes were printed.
    co_return merged.headlines.empty() ? 1 : 0;
}

QCoro::Task<SourceCommands::CityChoice> SourceCommands::lookUpCity(QString typed)
{
    const Print print = m_print;
    CityChoice choice;
    std::vector<WeatherPlace> places;
    try {
        places = co_await m_sources->places().findPlaces(typed);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // Only the failure's sentence is kept; the kind line that `describe` also returns is
        // dropped.
        choice.problem = QStringLiteral("geocoding failed: ") + describe(std::current_exception()).first;
        co_return choice;
    }
    if (places.empty()) {
        choice.problem = QStringLiteral("no place matches ") + typed;
        co_return choice;
    }
    // When several places match, the first is taken without asking. Only that chosen place is
    // printed.
    choice.place = places.front();
    print(QStringLiteral("weather place: %1 (%2, %3)")
              .arg(choice.place->label(), coordinateText(choice.place->latitude),
                  coordinateText(choice.place->longitude)));
    co_return choice;
}

NewsFeed SourceCommands::feedForAddress(const QString& address)
{
    // An address with a host is named after that host. A typed text that QUrl finds no host in is
    // named by the whole text.
    const QString host = QUrl(address).host();
    // Each call makes a fresh UUID, so the same address typed twice gives two distinct feeds.
    return NewsFeed { QUuid::createUuid(), host.isEmpty() ? address : host, address, true };
}

QString SourceCommands::coordinateText(double degrees)
{
    // Plain digits between 1e-4 and 2^53, as the number's usual text form has
    // them; an exponent outside.
    const double size = std::fabs(degrees);
    // 9007199254740992 is 2^53, past which doubles are no longer exact integers. Zero counts as
    // plain so it prints "0.0" rather than in exponent form. For example, 0.00001 falls below 1e-4
    // and prints as "1e-05".
    const bool plain = size == 0 || (size >= 1e-4 && size < 9007199254740992.0);
    char digits[64];
    // With no precision given, to_chars writes the shortest digits that read back as the same
    // double, in the chosen form.
    const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), degrees,
        plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(digits, end.ptr - digits);
    // The fixed form drops a zero fraction, so 52 gives "52" and becomes "52.0". Scientific text
    // is left as it is.
    if (plain && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace korvel
