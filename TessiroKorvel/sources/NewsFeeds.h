#pragma once

#include "TessiroKorvel/model/Headline.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/sources/FeedParser.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "platform/Clock.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The news source: reads RSS and Atom feeds over the shared HTTP client, keeps
// each feed's headlines for 900 seconds, and merges the feeds into one list by
// taking turns. One instance serves the whole program (update runs, the
// command line), so that a feed is read at most once per 900 seconds whoever
// asks. Main thread; feeds are read one after another.
//
// Failures are HttpError: "not a web address" (badAddress), "the server
// answered 404" (httpStatus), "not an RSS or Atom feed" (unexpectedContent),
// or the transport's own kind.
class NewsFeeds
{
public:
    static constexpr std::chrono::seconds cacheLifetime { 900 };
    // A feed is a few hundred kilobytes; the cap only stops a server that won't.
    static constexpr qint64 maxFeedBytes = 5 * 1024 * 1024;

    struct Merged
    {
        std::vector<Headline> headlines;
        QStringList notes; // "News: World didn't load (the server answered 404)."
    };

    NewsFeeds(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock);

    // One feed, read now, outside the cache (the settings page's try-out).
    QCoro::Task<FeedParser::Result> fetch(QString address);
    // A feed's headlines, newest first, from the cache while fresh.
    QCoro::Task<std::vector<Headline>> cachedHeadlines(NewsFeed feed);
    // Up to `count` headlines of the enabled feeds, newest of each feed first in
    // feed order, then the second newest of each, and so on; titles that differ
    // only in case, spacing or punctuation count once. Never fails: a feed that
    // fails leaves a note.
    QCoro::Task<Merged> headlines(std::vector<NewsFeed> feeds, int count);

    // The address a feed is read from: trimmed, "feed://" read as https, https
    // added when no scheme is given; none unless http or https with a host.
    static std::optional<QUrl> feedAddress(const QString& address);
    // Lower-cased letters and digits only.
    static QString titleKey(const QString& title);
    // The short phrase a failure puts into "… didn't load (…).".
    static QString problemText(std::exception_ptr error);

    struct Cache;

private:
    std::shared_ptr<HttpClient> m_http;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Cache> m_cache;
};

} // namespace korvel
