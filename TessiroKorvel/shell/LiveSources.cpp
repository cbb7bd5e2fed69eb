/*
 * Wraps the program's real sources in the snapshot source interfaces that the update run reads.
 * Each adapter holds a shared pointer and copies it into a local before awaiting, so the
 * underlying source survives even if the adapter is released during a request. News and picture
 * results are repacked into the interface's result types, and the calendar adapter converts its
 * busy IDs into a QSet. liveSnapshotSources fills calendars and web pages only when those services
 * are given.
 */
#include "TessiroKorvel/shell/LiveSources.h"

namespace korvel {

namespace {

// The sources' failures describe themselves in the words the snapshot's notes use, so
// they pass through as they are.
class LiveWeather final : public WeatherSource
{
public:
    explicit LiveWeather(std::shared_ptr<Sources> sources)
        : m_sources(std::move(sources))
    {
    }
    QCoro::Task<WeatherReport> report(WeatherPlace place, TempUnit unit) override
    {
        // The local copy keeps Sources alive across the suspension even if this adapter is
        // destroyed in the meantime.
        const std::shared_ptr<Sources> sources = m_sources;
        co_return co_await sources->weatherReport(std::move(place), unit);
    }

private:
    std::shared_ptr<Sources> m_sources;
};

class LiveNews final : public NewsSource
{
public:
    explicit LiveNews(std::shared_ptr<Sources> sources)
        : m_sources(std::move(sources))
    {
    }
    QCoro::Task<Result> headlines(std::vector<NewsFeed> feeds, int count) override
    {
        const std::shared_ptr<Sources> sources = m_sources;
        // The merged result carries both headlines and notes; the notes are the feeds' own failure
        // texts.
        NewsFeeds::Merged merged = co_await sources->news().headlines(std::move(feeds), count);
        Result result;
        result.headlines = std::move(merged.headlines);
        // Each note becomes one problem entry, in the same order; the headlines are moved over
        // unchanged.
        for (const QString& note : std::as_const(merged.notes))
            result.problems.push_back(note);
        co_return result;
    }

private:
    std::shared_ptr<Sources> m_sources;
};

class LiveSubscriptions final : public SubscriptionSource
{
public:
    explicit LiveSubscriptions(std::shared_ptr<Sources> sources)
        : m_sources(std::move(sources))
    {
    }
    QCoro::Task<std::vector<DashEvent>> subscriptionEvents(
        ICSSubscription subscription, Moment from, Moment to) override
    {
        const std::shared_ptr<Sources> sources = m_sources;
        co_return co_await sources->subscriptionEvents(std::move(subscription), from, to);
    }

private:
    std::shared_ptr<Sources> m_sources;
};

class LivePictures final : public PictureSource
{
public:
    explicit LivePictures(std::shared_ptr<PictureSources> pictures)
        : m_pictures(std::move(pictures))
    {
    }
    QCoro::Task<Result> pictures(int wanted, DashSettings settings, int largestSide) override
    {
        const std::shared_ptr<PictureSources> pictures = m_pictures;
        PictureSources::Loaded loaded = co_await pictures->loadSourcePictures(wanted, std::move(settings), largestSide);
        // The loaded pictures and their problem move straight into the result, in that field
        // order.
        co_return Result { std::move(loaded.pictures), std::move(loaded.problem) };
    }

private:
    std::shared_ptr<PictureSources> m_pictures;
};

class LiveCalendarEvents final : public CalendarEventSource
{
public:
    explicit LiveCalendarEvents(std::shared_ptr<EdsCalendarService> calendars)
        : m_calendars(std::move(calendars))
    {
    }
    QCoro::Task<std::vector<DashEvent>> events(
        Moment from, Moment to, std::vector<QString> calendarIDs, std::set<QString> busyCalendarIDs) override
    {
        const std::shared_ptr<EdsCalendarService> calendars = m_calendars;
        // The store takes a QSet, so the std::set is copied element by element; an empty set stays
        // empty.
        const QSet<QString> busy(busyCalendarIDs.begin(), busyCalendarIDs.end());
        co_return co_await calendars->events(from, to, std::move(calendarIDs), busy);
    }

private:
    std::shared_ptr<EdsCalendarService> m_calendars;
};

class LiveWebPages final : public WebPageSource
{
public:
    explicit LiveWebPages(std::shared_ptr<WebSlides> slides)
        : m_slides(std::move(slides))
    {
    }
    QCoro::Task<std::optional<QImage>> picture(WebSlide page, bool force) override
    {
        const std::shared_ptr<WebSlides> slides = m_slides;
        co_return co_await slides->picture(std::move(page), force);
    }
    // Not a coroutine: it reads the slides' problem table directly, giving nullopt when the page
    // has no recorded problem.
    std::optional<QString> problem(const QUuid& pageID) const override
    {
        const auto found = m_slides->problems().constFind(pageID);
        return found == m_slides->problems().constEnd() ? std::nullopt : std::optional(*found);
    }

private:
    std::shared_ptr<WebSlides> m_slides;
};

} // namespace

SnapshotSources liveSnapshotSources(std::shared_ptr<Sources> sources, std::shared_ptr<PictureSources> pictures,
    std::shared_ptr<EdsCalendarService> calendars, std::shared_ptr<WebSlides> webPages)
{
    SnapshotSources live;
    // With a null calendars pointer the calendars member keeps its default value.
    if (calendars)
        live.calendars = std::make_shared<LiveCalendarEvents>(std::move(calendars));
    // sources is copied rather than moved, because the weather, news and subscription adapters all
    // share it.
    live.weather = std::make_shared<LiveWeather>(sources);
    live.news = std::make_shared<LiveNews>(sources);
    live.subscriptions = std::make_shared<LiveSubscriptions>(sources);
    live.pictures = std::make_shared<LivePictures>(std::move(pictures));
    // With a null webPages pointer the webPages member keeps its default value.
    if (webPages)
        live.webPages = std::make_shared<LiveWebPages>(std::move(webPages));
    return live;
}

} // namespace korvel
