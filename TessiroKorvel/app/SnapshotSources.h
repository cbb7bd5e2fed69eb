#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/Headline.h"
#include "TessiroKorvel/model/ICSSubscription.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/model/WeatherReport.h"
#include "TessiroKorvel/model/WebSlide.h"
#include "platform/Moment.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvel {

// Why a source gave nothing. Its description is what the snapshot's note shows after the
// source's name ("Weather: …", "<feed name>: …"); sources that fail in their own terms are
// wrapped in it by whoever plugs them in.
class SourceProblem : public std::exception
{
public:
    explicit SourceProblem(QString text)
        : m_text(std::move(text))
        , m_what(m_text.toStdString())
    {
    }
    const QString& description() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// The user's calendars: events of the chosen calendars in [from, to); those of the busy-only
// calendars come back marked busy.
class CalendarEventSource
{
public:
    virtual ~CalendarEventSource() = default;
    virtual QCoro::Task<std::vector<DashEvent>> events(
        Moment from, Moment to, std::vector<QString> calendarIDs, std::set<QString> busyCalendarIDs)
        = 0;
};

// Subscribed iCalendar feeds: one feed's occurrences in [from, to); throws SourceProblem.
class SubscriptionSource
{
public:
    virtual ~SubscriptionSource() = default;
    virtual QCoro::Task<std::vector<DashEvent>> subscriptionEvents(ICSSubscription subscription, Moment from, Moment to)
        = 0;
};

// News feeds: up to `count` merged headlines and one problem sentence per feed that failed.
class NewsSource
{
public:
    struct Result
    {
        std::vector<Headline> headlines;
        std::vector<QString> problems;
    };
    virtual ~NewsSource() = default;
    virtual QCoro::Task<Result> headlines(std::vector<NewsFeed> feeds, int count) = 0;
};

// The weather at a place; throws SourceProblem.
class WeatherSource
{
public:
    virtual ~WeatherSource() = default;
    virtual QCoro::Task<WeatherReport> report(WeatherPlace place, TempUnit unit) = 0;
};

// Pictures from the settings' picture source, the longer side at most `largestSide`.
class PictureSource
{
public:
    struct Result
    {
        std::vector<QImage> pictures;
        std::optional<QString> problem;
    };
    virtual ~PictureSource() = default;
    virtual QCoro::Task<Result> pictures(int wanted, DashSettings settings, int largestSide) = 0;
};

// Web pages drawn as pictures; a page that gave none leaves its reason under its id.
class WebPageSource
{
public:
    virtual ~WebPageSource() = default;
    virtual QCoro::Task<std::optional<QImage>> picture(WebSlide page, bool force) = 0;
    virtual std::optional<QString> problem(const QUuid& pageID) const = 0;
};

// Until the real sources are plugged in: nothing comes, and the cards say why.
class NoCalendarEvents final : public CalendarEventSource
{
public:
    QCoro::Task<std::vector<DashEvent>> events(Moment, Moment, std::vector<QString>, std::set<QString>) override;
};
class NoSubscriptions final : public SubscriptionSource
{
public:
    QCoro::Task<std::vector<DashEvent>> subscriptionEvents(ICSSubscription, Moment, Moment) override;
};
class NoNews final : public NewsSource
{
public:
    QCoro::Task<Result> headlines(std::vector<NewsFeed> feeds, int count) override;
};
class NoWeather final : public WeatherSource
{
public:
    QCoro::Task<WeatherReport> report(WeatherPlace, TempUnit) override;
};
class NoPictures final : public PictureSource
{
public:
    QCoro::Task<Result> pictures(int wanted, DashSettings settings, int largestSide) override;
};
class NoWebPages final : public WebPageSource
{
public:
    QCoro::Task<std::optional<QImage>> picture(WebSlide, bool) override;
    std::optional<QString> problem(const QUuid&) const override;
};

// What a snapshot is gathered from; every source empty unless set.
struct SnapshotSources
{
    std::shared_ptr<CalendarEventSource> calendars = std::make_shared<NoCalendarEvents>();
    std::shared_ptr<SubscriptionSource> subscriptions = std::make_shared<NoSubscriptions>();
    std::shared_ptr<NewsSource> news = std::make_shared<NoNews>();
    std::shared_ptr<WeatherSource> weather = std::make_shared<NoWeather>();
    std::shared_ptr<PictureSource> pictures = std::make_shared<NoPictures>();
    std::shared_ptr<WebPageSource> webPages = std::make_shared<NoWebPages>();
};

} // namespace korvel
