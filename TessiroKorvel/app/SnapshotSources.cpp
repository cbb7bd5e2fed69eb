/*
 * Data sources that deliver nothing and say why, through SourceProblem or a problem sentence, so
 * the snapshot's notes explain each empty card. Calendar events and web pages simply come back
 * empty. Subscriptions and weather throw, news lists one problem per enabled feed, and pictures
 * report one problem when a picture is wanted.
 */
#include "TessiroKorvel/app/SnapshotSources.h"

namespace korvel {

QCoro::Task<std::vector<DashEvent>> NoCalendarEvents::events(Moment, Moment, std::vector<QString>, std::set<QString>)
{
    co_return std::vector<DashEvent> {};
}

QCoro::Task<std::vector<DashEvent>> NoSubscriptions::subscriptionEvents(ICSSubscription, Moment, Moment)
{
    // The co_return below makes the body a coroutine, so the SourceProblem is stored in the task
    // and reaches the caller when it awaits.
    throw SourceProblem(QStringLiteral("calendar feeds can't be read in this version"));
    co_return std::vector<DashEvent> {};
}

QCoro::Task<NewsSource::Result> NoNews::headlines(std::vector<NewsFeed> feeds, int)
{
    Result result;
    // There is one problem per enabled feed. Disabled feeds and an empty list give an empty
    // result, and headlines stay empty in every case.
    for (const NewsFeed& feed : feeds) {
        if (feed.enabled)
            result.problems.push_back(QStringLiteral("News: ") + feed.name
                + QStringLiteral(" didn't load (news feeds can't be read in this version)."));
    }
    co_return result;
}

QCoro::Task<WeatherReport> NoWeather::report(WeatherPlace, TempUnit)
{
    throw SourceProblem(QStringLiteral("the weather can't be fetched in this version"));
    co_return WeatherReport {};
}

QCoro::Task<PictureSource::Result> NoPictures::pictures(int wanted, DashSettings settings, int)
{
    Result result;
    // A problem is reported only when at least one picture is wanted and a picture source is set;
    // otherwise the result is simply empty.
    if (wanted >= 1 && settings.imageSource != ImageSourceKind::none)
        result.problem = QStringLiteral("Pictures can't be loaded in this version.");
    co_return result;
}

QCoro::Task<std::optional<QImage>> NoWebPages::picture(WebSlide, bool)
{
    // The problem reason is always the same sentence, whatever the page id.
    co_return std::nullopt;
}

std::optional<QString> NoWebPages::problem(const QUuid&) const
{
    return QStringLiteral("web pages can't be drawn in this version");
}

} // namespace korvel
