/*
 * Reads news feeds and merges their headlines. fetchFeed downloads and parses one feed. readCached
 * wraps it with a per-feed cache held in a shared Cache, so stored headlines are reused until they
 * are 900 seconds old. headlines reads each enabled feed in order and interleaves the results. The
 * free functions take the client, clock and cache as shared pointers, so a running task keeps them
 * alive after the NewsFeeds object is gone.
 */
#include "TessiroKorvel/sources/NewsFeeds.h"

#include "TessiroKorvel/model/WebAddress.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "platform/AsyncErrors.h"

#include <algorithm>
#include <set>
#include <utility>

namespace korvel {

using namespace std::chrono_literals;

struct NewsFeeds::Cache
{
    struct Entry
    {
        Clock::TimePoint stored;
        std::vector<Headline> headlines;
    };
    // Keyed by address and name: two feeds with one address but different names
    // each show their headlines under their own name.
    std::map<std::pair<QString, QString>, Entry> entries;
};

namespace {

QCoro::Task<FeedParser::Result> fetchFeed(std::shared_ptr<HttpClient> http, QString address)
{
    // An unusable address fails as badAddress before any network use.
    const std::optional<QUrl> url = NewsFeeds::feedAddress(address);
    if (!url)
        throw HttpError::badAddress();
    HttpClient::Request request;
    request.url = *url;
    request.limits = HttpClient::Limits { 30s, 15s, NewsFeeds::maxFeedBytes };
    request.headers = { { "User-Agent", "Tessiro Korvel" } };
    const HttpClient::Response response = co_await http->get(std::move(request));
    // A status below 400 is read like any other answer: its content decides.
    if (response.status >= 400)
        throw HttpError::httpStatus(response.status);
    FeedParser::Result result = FeedParser::parse(response.body);
    // A body that parses but is not recognised as RSS or Atom fails as unexpectedContent.
    if (!result.isFeed)
        throw HttpError::unexpectedContent(QStringLiteral("not an RSS or Atom feed"));
    co_return result;
}

QCoro::Task<std::vector<Headline>> readCached(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock,
    std::shared_ptr<NewsFeeds::Cache> cache, NewsFeed feed)
{
    const std::pair key { feed.url, feed.name };
    // Fresh means younger than cacheLifetime, so an entry exactly 900 seconds old is fetched
    // again.
    if (const auto it = cache->entries.find(key);
        it != cache->entries.end() && clock->now() - it->second.stored < NewsFeeds::cacheLifetime) {
        // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the cache.
        std::vector<Headline> cached = it->second.headlines;
        co_return cached;
    }

    const FeedParser::Result result = co_await fetchFeed(http, feed.url);
    std::vector<Headline> headlines;
    headlines.reserve(result.items.size());
    for (const FeedParser::Item& item : result.items)
        headlines.push_back(Headline { item.title, feed.name, item.published, item.link });
    // Newest first; undated ones after every dated one, in document order.
    std::stable_sort(headlines.begin(), headlines.end(), [](const Headline& a, const Headline& b) {
        // a sorts before b only when a is dated and b is either undated or older. For example,
        // dated 9:00, undated X, dated 10:00, undated Y become 10:00, 9:00, X, Y.
        return a.published.has_value() && (!b.published || *a.published > *b.published);
    });
    // Only a successful read is stored. A failed read leaves any older entry in place, and later
    // calls still find it stale and fetch again.
    cache->entries[key] = NewsFeeds::Cache::Entry { clock->now(), headlines };
    co_return headlines;
}

} // namespace

NewsFeeds::NewsFeeds(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock)
    : m_http(std::move(http))
    , m_clock(std::move(clock))
    , m_cache(std::make_shared<Cache>())
{
}

QCoro::Task<FeedParser::Result> NewsFeeds::fetch(QString address)
{
    return fetchFeed(m_http, std::move(address));
}

QCoro::Task<std::vector<Headline>> NewsFeeds::cachedHeadlines(NewsFeed feed)
{
    return readCached(m_http, m_clock, m_cache, std::move(feed));
}

QCoro::Task<NewsFeeds::Merged> NewsFeeds::headlines(std::vector<NewsFeed> feeds, int count)
{
    // Members copied first: the object may be gone once this task waits.
    const auto http = m_http;
    const auto clock = m_clock;
    const auto cache = m_cache;
    Merged merged;
    std::vector<std::vector<Headline>> lists;
    for (const NewsFeed& feed : feeds) {
        if (!feed.enabled)
            continue;
        try {
            // Feeds are awaited one after another, in list order.
            lists.push_back(co_await readCached(http, clock, cache, feed));
        } catch (const Cancelled&) {
            // Cancellation ends the whole merge. Every other failure becomes a note, and the merge
            // goes on without that feed.
            throw;
        } catch (...) {
            merged.notes
                << QStringLiteral("News: %1 didn't load (%2).").arg(feed.name, problemText(std::current_exception()));
        }
    }
    std::set<QString> seen;
    // Round n takes the n-th headline of each list in turn. With lists A [a1, a2, a3] and B [b1]
    // and a count of 3, round 0 gives a1 and b1, and round 1 gives a2 and stops. A count of 0 or
    // less gives nothing.
    for (std::size_t round = 0; count > 0 && int(merged.headlines.size()) < count; ++round) {
        bool any = false;
        for (const std::vector<Headline>& list : lists) {
            if (round >= list.size())
                continue;
            any = true;
            if (int(merged.headlines.size()) >= count)
                break;
            // A headline whose key was already seen is skipped without counting toward count, so a
            // later headline fills its place.
            if (seen.insert(titleKey(list[round].title)).second)
                merged.headlines.push_back(list[round]);
        }
        // No list had an entry this round, so every list is used up.
        if (!any)
            break;
    }
    co_return merged;
}

std::optional<QUrl> NewsFeeds::feedAddress(const QString& address)
{
    QString text = address.trimmed();
    // Schemes are case-insensitive: "FEED://" and "HTTP://" are what they say.
    if (text.startsWith(QLatin1String("feed://"), Qt::CaseInsensitive))
        text.replace(0, 7, QStringLiteral("https://"));
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("https://"));
    return parseWebAddress(text);
}

QString NewsFeeds::titleKey(const QString& title)
{
    QString key;
    bool kept = false;
    // For example, "Breaking: News!" gives "breakingnews".
    for (const char32_t c : title.toLower().toUcs4()) {
        // Marks stay with the letter they sit on, as one character of the title.
        const bool keep = QChar::isLetterOrNumber(c) || (kept && QChar::isMark(c));
        if (keep)
            key += QString::fromUcs4(&c, 1);
        // kept records whether the previous character was kept, so a mark after dropped
        // punctuation is dropped too.
        kept = keep;
    }
    return key;
}

QString NewsFeeds::problemText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SourceFailure& failure) {
        return failure.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace korvel
