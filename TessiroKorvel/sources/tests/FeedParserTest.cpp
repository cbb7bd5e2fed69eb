/*
 * Tests FeedParser on RSS 2, RSS 1 and Atom documents, on declared encodings and entities, and on
 * broken or hostile input, through three static calls: parse, which returns a Result with isFeed,
 * an optional channel title and a list of items; cleanText for titles; and parseDate. Items
 * compare as a title, an optional published Moment and an optional link, and the PrintTo overloads
 * let gtest show them readably on failure. Table tests name each row with SCOPED_TRACE, and
 * HostileFeedTest times every parse so runaway input fails the test rather than hanging it.
 */
#include "TessiroKorvel/sources/FeedParser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace korvel;

namespace korvel {
// gtest finds this through argument-dependent lookup in korvel and prints an item as {title | ISO
// date with milliseconds or - | link or -} when a comparison fails.
void PrintTo(const FeedParser::Item& item, std::ostream* os)
{
    *os << '{' << item.title.toStdString() << " | "
        << (item.published ? item.published->toDateTime().toString(Qt::ISODateWithMs).toStdString() : "-") << " | "
        << item.link.value_or(QStringLiteral("-")).toStdString() << '}';
}
} // namespace korvel

// Declared inside Qt's namespace so argument-dependent lookup finds it for QString; otherwise
// gtest would print strings as raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using Item = FeedParser::Item;

// The double seconds allow fractions: utc(2025, 6, 10, 2, 0, 0.25) is 02:00:00.250 UTC.
Moment utc(int year, int month, int day, int hour, int minute, double second = 0)
{
    return Moment::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC)).plusSeconds(second);
}

// Reduces a result to its item titles in order, for tests that check neither dates nor links.
QStringList titles(const FeedParser::Result& result)
{
    QStringList list;
    for (const Item& item : result.items)
        list << item.title;
    return list;
}

TEST(FeedParserTest, ReadsAnRss2Channel)
{
    // The channel title is padded and spread out, and an image title comes before the items; only
    // the channel's own title is expected.
    const auto result = FeedParser::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel>
  <title>  Riverton   Gazette </title>
  <image><title>Gazette logo</title><url>https://example.org/logo.png</url></image>
  <item>
    <title><![CDATA[Bridge <b>reopens</b> &amp; traffic flows]]></title>
    <link> https://example.org/bridge </link>
    <pubDate>Tue, 10 Jun 2025 04:00:00 GMT</pubDate>
  </item>
  <item><title>Council&lt;br&gt;votes on    the
	budget</title><pubDate>not a date</pubDate></item>
  <item><title>  </title><link>https://example.org/empty</link></item>
  <item><title>&lt;img src="x.png"&gt;</title></item>
  <item><title>First</title><title>Second thoughts</title></item>
</channel></rss>)");
    EXPECT_TRUE(result.isFeed);
    EXPECT_EQ(result.title, QStringLiteral("Riverton Gazette"));
    // Five items go in and three come out: the blank title and the one that cleans to nothing
    // ("<img ...>" is a tag once its entities are decoded) are dropped even with a link, and of
    // two titles the second is kept.
    ASSERT_EQ(result.items.size(), 3u);
    // Inside CDATA the <b> tags are text that cleaning strips, &amp; becomes &, the link is
    // trimmed and the GMT date is read.
    EXPECT_EQ(result.items[0],
        (Item { QStringLiteral("Bridge reopens & traffic flows"), utc(2025, 6, 10, 4, 0),
            QStringLiteral("https://example.org/bridge") }));
    // A line-break tag between two words joins them: tags go without a trace.
    EXPECT_EQ(result.items[1], (Item { QStringLiteral("Councilvotes on the budget"), std::nullopt, std::nullopt }));
    EXPECT_EQ(result.items[2].title, QStringLiteral("Second thoughts"));
}

TEST(FeedParserTest, ReadsAtomEntriesWithTheirDatesAndAlternateLinks)
{
    const auto result = FeedParser::parse(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom">
  <title type="text">Workshop notes</title>
  <link rel="self" href="https://example.org/atom.xml"/>
  <entry>
    <title>Lathe day</title>
    <link rel="alternate" href="https://example.org/first"/>
    <link rel="enclosure" href="https://example.org/video.mp4"/>
    <link href="https://example.org/lathe"/>
    <link rel="self" href="https://example.org/self"/>
    <updated>2025-06-10T04:00:00Z</updated>
    <published>2025-06-01T00:00:00Z</published>
  </entry>
  <entry>
    <title type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml">Sanding <em>by hand</em>, again</div></title>
    <published>2025-06-10T04:00:00.250+02:00</published>
    <link rel="related" href="https://example.org/other"/>
  </entry>
</feed>)");
    // The type attribute on the feed title does not change how it is read.
    EXPECT_TRUE(result.isFeed);
    EXPECT_EQ(result.title, QStringLiteral("Workshop notes"));
    ASSERT_EQ(result.items.size(), 2u);
    // Of the links that have no rel or rel="alternate", the later, rel-less one is expected, and
    // enclosure and self links are passed over; with both updated and published present, the
    // updated date is taken.
    EXPECT_EQ(result.items[0],
        (Item { QStringLiteral("Lathe day"), utc(2025, 6, 10, 4, 0), QStringLiteral("https://example.org/lathe") }));
    // A title with markup inside is all of its text, not the part after the last child.
    EXPECT_EQ(result.items[1], (Item { QStringLiteral("Sanding by hand, again"), utc(2025, 6, 10, 2, 0, 0.25), {} }));
}

TEST(FeedParserTest, ReadsRss1WithNamespacedDates)
{
    const auto result = FeedParser::parse(R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel rdf:about="https://example.org/"><title>Valley Wire</title>
    <items><rdf:Seq><rdf:li rdf:resource="https://example.org/a"/></rdf:Seq></items></channel>
  <item rdf:about="https://example.org/a"><title>Orchard frost</title><link>https://example.org/a</link>
    <pubDate>someday</pubDate><dc:date>2025-06-10T06:00:00+02:00</dc:date></item>
  <item rdf:about="https://example.org/b"><title>Ferry timetable</title></item>
</rdf:RDF>)");
    // In RSS 1 the items sit beside the channel rather than inside it; the unreadable pubDate
    // gives way to dc:date, whose 06:00 at +02:00 is 04:00 UTC.
    EXPECT_TRUE(result.isFeed);
    EXPECT_EQ(result.title, QStringLiteral("Valley Wire"));
    EXPECT_EQ(result.items,
        (std::vector<Item> {
            { QStringLiteral("Orchard frost"), utc(2025, 6, 10, 4, 0), QStringLiteral("https://example.org/a") },
            { QStringLiteral("Ferry timetable"), std::nullopt, std::nullopt } }));
}

TEST(FeedParserTest, TakesAnEntrysTitleDateAndLinkOnlyFromItsOwnChildren)
{
    // Aggregators name each story's origin in <source>; that is not the headline.
    const auto result = FeedParser::parse(R"(<rss version="2.0"><channel><title>Top stories</title>
  <item><title>Storm closes pass</title><link>https://agg.example/1</link>
    <source url="https://wire.example/rss"><title>Wire Service</title><link href="https://wire.example/"/>
      <updated>2020-01-01T00:00:00Z</updated></source>
    <pubDate>Tue, 10 Jun 2025 04:00:00 GMT</pubDate></item>
  <item><source><title>Wire Service</title></source><title>Schools reopen</title></item>
  <item><source><title>Wire Service</title></source></item>
</channel></rss>)");
    EXPECT_EQ(result.title, QStringLiteral("Top stories"));
    // A source title that comes before the item's own title still loses, and the third item,
    // titled only inside its source, is dropped.
    EXPECT_EQ(result.items,
        (std::vector<Item> {
            { QStringLiteral("Storm closes pass"), utc(2025, 6, 10, 4, 0), QStringLiteral("https://agg.example/1") },
            { QStringLiteral("Schools reopen"), std::nullopt, std::nullopt } }));
}

TEST(FeedParserTest, ReadsTheEncodingTheDocumentDeclares)
{
    // windows-1252: curly quotes and an e with an acute accent.
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                "<rss><channel><title>Caf\xe9 news</title>"
                                "<item><title>\x93Open late\x94 at the caf\xe9</title></item></channel></rss>";
    // The bytes are read by the declared encoding; read as UTF-8 they would be invalid.
    const auto result = FeedParser::parse(document);
    EXPECT_EQ(result.title, QStringLiteral("Café news"));
    EXPECT_EQ(titles(result), QStringList { QStringLiteral("“Open late” at the café") });

    // The same holds for an ISO-8859-1 declaration.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>"
                              "<item><title>Gr\xfc\xdf Gott</title></item></channel></rss>";
    EXPECT_EQ(titles(FeedParser::parse(latin1)), QStringList { QStringLiteral("Grüß Gott") });
}

TEST(FeedParserTest, ExpandsEntitiesTheDocumentDeclares)
{
    // Entities from the internal subset are expanded, including one defined through a character
    // reference.
    const auto result = FeedParser::parse(R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY coop "Riverton Co-op"><!ENTITY eacute "&#233;">]>
<rss><channel><title>&coop;</title><item><title>&coop; caf&eacute; opens</title></item></channel></rss>)");
    EXPECT_EQ(result.title, QStringLiteral("Riverton Co-op"));
    EXPECT_EQ(titles(result), QStringList { QStringLiteral("Riverton Co-op café opens") });
}

TEST(FeedParserTest, KeepsWhatCameBeforeAnError)
{
    struct Row
    {
        const char* name;
        QByteArray document;
        QStringList titles;
        bool isFeed;
    };
    // head holds two complete items; each row appends something broken or replaces it outright.
    const QByteArray head = "<rss><channel><title>T</title><item><title>One</title></item>"
                            "<item><title>Two</title></item>";
    // Once a feed element has been met, even nested deep, an error afterwards keeps isFeed and the
    // items already read; &nbsp; fails here because XML declares no such entity, though cleanText
    // handles it inside text. HTML, OPML and empty input are not feeds.
    const std::vector<Row> rows {
        { "cut off in the third entry", head + "<item><title>Thr", { "One", "Two" }, true },
        { "invalid UTF-8", head + "<item><title>Bad \xff\xfe byte</title></item></channel></rss>", { "One", "Two" },
            true },
        { "an HTML entity XML does not know", head + "<item><title>A&nbsp;B</title></item></channel></rss>",
            { "One", "Two" }, true },
        { "mismatched tags", head + "<item><title>Three</item></title></channel></rss>", { "One", "Two" }, true },
        { "an HTML page", "<!DOCTYPE html><html><head><title>Home</title></head><body><p>Hi<br></body></html>", {},
            false },
        { "another XML format", "<?xml version=\"1.0\"?><opml><head><title>Feeds</title></head></opml>", {}, false },
        { "empty", "", {}, false },
        { "a feed element deep down",
            "<wrapper><inner><feed><entry><title>Deep</title></entry></feed></inner>"
            "</wrapper>",
            { "Deep" }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = FeedParser::parse(row.document);
        EXPECT_EQ(titles(result), row.titles);
        EXPECT_EQ(result.isFeed, row.isFeed);
    }
}

TEST(FeedParserTest, TheFirstTopTitleStaysEvenWhenEmpty)
{
    const auto result = FeedParser::parse(
        "<rss><channel><title></title><title>Later</title><item><title>Story</title></item></channel></rss>");
    // The empty first title is present rather than absent, and the later channel title does not
    // replace it; with no channel title at all the optional stays empty.
    EXPECT_EQ(result.title, QString(""));
    EXPECT_EQ(titles(result), QStringList { QStringLiteral("Story") });
    EXPECT_FALSE(FeedParser::parse("<rss><channel><item><title>Story</title></item></channel></rss>").title);
}

TEST(FeedParserTest, CleansTitles)
{
    struct Row
    {
        const char* text;
        const char* clean;
    };
    // Entities are decoded once: "&amp;lt;b&amp;gt;" becomes the text "&lt;b&gt;" and is not
    // stripped as a tag, while a lone "<" with no closing ">" stays.
    for (const Row& row : {
             Row { "<b>Bold</b> move", "Bold move" },
             Row { "  many \t spaces\n\nand lines ", "many spaces and lines" },
             Row { "Fish &amp; chips &quot;today&quot;", "Fish & chips \"today\"" },
             Row { "It&#39;s &apos;fine&apos;", "It's 'fine'" },
             Row { "a &lt; b &gt; c", "a < b > c" },
             Row { "no&nbsp;break", "no break" },
             Row { "escaped &amp;lt;b&amp;gt; stays text", "escaped &lt;b&gt; stays text" },
             Row { "<p>", "" },
             Row { "un < closed", "un < closed" },
         }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FeedParser::cleanText(QString::fromUtf8(row.text)), QString::fromUtf8(row.clean));
    }
}

TEST(FeedParserTest, ReadsTheDateFormsOfFeeds)
{
    // Every readable row names this instant, 2025-06-10 04:00 UTC, unless it gives its own.
    const Moment four = utc(2025, 6, 10, 4, 0);
    struct Row
    {
        const char* text;
        std::optional<Moment> date;
    };
    // Zones go to UTC by their offsets: 00:00 EDT at -04:00 and 20:00 PST the day before at -08:00
    // are both 04:00 UTC. Two-digit years 00 to 49 land in the 2000s and 50 to 99 in the 1900s (25
    // gives 2025, 50 gives 1950), and the three-digit 125 gives 2025.
    const std::vector<Row> rows {
        { "Tue, 10 Jun 2025 04:00:00 GMT", four },
        { "Tue, 10 Jun 2025 06:00:00 +0200", four },
        { "Tue, 10 Jun 2025 00:00:00 EDT", four },
        { "Mon, 09 Jun 2025 20:00:00 PST", four },
        { "Tue, 10 Jun 2025 06:00:00 GMT+02:00", four },
        { "Tue, 10 Jun 2025 04:00:00 UT", four },
        { "Tue, 10 Jun 2025 04:00:00 Z", four },
        { "10 Jun 2025 05:00:00 +0100", four },
        { "Tue, 10 Jun 2025 04:00 +0000", four },
        { "Tuesday, 10 June 2025 04:00:00 GMT", four },
        { "tue, 10 jun 2025 04:00:00 gmt", four },
        { "Tue,  10 Jun 2025  4:00:00 GMT", four },
        { "Wed, 10 Jun 2025 04:00:00 GMT", four }, // a wrong weekday is ignored, as the formatters did
        { "2025-06-10T04:00:00Z", four },
        { "2025-06-10T06:00:00+02:00", four },
        { "2025-06-10T06:00:00+0200", four },
        { "2025-06-10T04:00:00.250+02:00", utc(2025, 6, 10, 2, 0, 0.25) },
        // RFC 822 allows a one-digit day and a two-digit year.
        { "Tue, 1 Jul 2025 04:00:00 GMT", utc(2025, 7, 1, 4, 0) },
        { "1 Jul 2025 04:00:00 +0000", utc(2025, 7, 1, 4, 0) },
        { "Tue, 10 Jun 25 04:00:00 GMT", four },
        { "Thu, 10 Jun 99 04:00:00 GMT", utc(1999, 6, 10, 4, 0) },
        { "Fri, 10 Jun 49 04:00:00 GMT", utc(2049, 6, 10, 4, 0) },
        { "Fri, 10 Jun 50 04:00:00 GMT", utc(1950, 6, 10, 4, 0) },
        { "Tue, 10 Jun 125 04:00:00 GMT", utc(2025, 6, 10, 4, 0) },
        // Forms none of them reads.
        { "2025-06-10", std::nullopt },
        { "2025-06-10T04:00:00", std::nullopt },
        { "2025-06-10 04:00:00Z", std::nullopt },
        { "Tue, 10 Jun 2025 04:00:00", std::nullopt },
        { "Tue, 10 Jun 2025 04:00:00 CET", std::nullopt },
        { "10 Jun 2025 04:00:00 EST", std::nullopt },
        { "10 Jun 2025 04:00 +0000", std::nullopt },
        { "Tue,10 Jun 2025 04:00:00 GMT", std::nullopt },
        { "Tue, 31 Jun 2025 04:00:00 GMT", std::nullopt },
        { "Tue, 10 Jun 2025 24:00:00 GMT", std::nullopt },
        { "Tue, 10 Jun 2025 04:60:00 GMT", std::nullopt },
        { "Tue, 10 Jun 12025 04:00:00 GMT", std::nullopt },
        { "Tue, 10 Jun 2025 04:00:00 GMT trailing", std::nullopt },
        { "Tue, 10 Jun 2025 04:00:00 +2500", std::nullopt },
        { "June 10, 2025", std::nullopt },
        { "1749528000", std::nullopt },
        { "", std::nullopt },
    };
    // Among the refused rows, without a weekday both the EST abbreviation and a time without
    // seconds fail, though each is read when a weekday leads; a missing zone, CET, impossible
    // fields, trailing text and +2500 fail too.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<Moment> date = FeedParser::parseDate(QString::fromLatin1(row.text));
        EXPECT_EQ(date, row.date);
        // Any date that is read must also fall strictly between 1900 and 2100, so year windowing
        // cannot carry a value out of range.
        if (date) {
            const int year = date->toDateTime().date().year();
            EXPECT_TRUE(year > 1900 && year < 2100);
        }
    }
}

// Documents written to hurt: each must end quickly, read no file, and keep what came before.
class HostileFeedTest : public ::testing::Test
{
protected:
    // Times one parse on the wall clock and fails the test at 20 s or more, but returns the result
    // either way for the caller's checks.
    FeedParser::Result parseQuickly(const QByteArray& document)
    {
        QElapsedTimer timer;
        timer.start();
        FeedParser::Result result = FeedParser::parse(document);
        EXPECT_LT(timer.elapsed(), 20000);
        return result;
    }
};

TEST_F(HostileFeedTest, ExpandsNoEntityBomb)
{
    // Each of ten levels refers to the one below ten times, so &lol10; would stand for 10^10
    // copies of "lol", 3·10^10 characters.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \""
            + QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]><rss><channel><item><title>Before</title></item><item><title>&lol10;</title></item>"
              "<item><title>After</title></item></channel></rss>";
    const auto result = parseQuickly(laughs);
    EXPECT_TRUE(result.isFeed);
    // Reading stops at the bomb: the item before it is kept, "After" is lost, and the document
    // still counts as a feed.
    EXPECT_EQ(titles(result), QStringList { QStringLiteral("Before") });
}

TEST_F(HostileFeedTest, ExpandsNoQuadraticBlowup)
{
    // One large entity, referenced over and over: no nesting, but gigabytes of text.
    const QByteArray quadratic = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY big \"" + QByteArray(100000, 'a')
        + "\">]><rss><channel><item><title>Before</title></item><item><title>" + QByteArray("&big;").repeated(40000)
        + "</title></item></channel></rss>";
    // 40000 references to 100000 characters would make 4·10^9 characters; only the item before
    // them survives.
    EXPECT_EQ(titles(parseQuickly(quadratic)), QStringList { QStringLiteral("Before") });
    // In a description the expansion also ends the reading, so the item's later title "Lost" never
    // arrives.
    const QByteArray inDescription = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY big \"" + QByteArray(100000, 'a')
        + "\">]><rss><channel><item><title>Before</title></item><item><description>"
        + QByteArray("&big;").repeated(40000) + "</description><title>Lost</title></item></channel></rss>";
    EXPECT_EQ(titles(parseQuickly(inDescription)), QStringList { QStringLiteral("Before") });
    // In an attribute the item's title is read first, but the item is cut off by the stop and
    // dropped with it.
    const QByteArray inAttribute = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY big \"" + QByteArray(100000, 'a')
        + "\">]><rss><channel><item><title>Before</title></item><item><title>Lost</title><link href=\""
        + QByteArray("&big;").repeated(40000) + "\"/></item></channel></rss>";
    EXPECT_EQ(titles(parseQuickly(inAttribute)), QStringList { QStringLiteral("Before") });
}

TEST_F(HostileFeedTest, ReadsNoLocalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes two files whose marker text would show up in a title if the parser ever read them.
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOP-SECRET-MARKER");
    secret.close();
    QFile dtd(dir.filePath(QStringLiteral("evil.dtd")));
    ASSERT_TRUE(dtd.open(QIODevice::WriteOnly));
    dtd.write("<!ENTITY inner \"DTD-MARKER\">");
    dtd.close();
    // File URLs of both, spliced into the documents as SYSTEM identifiers and a stylesheet href.
    const QByteArray file = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    const QByteArray dtdFile = QUrl::fromLocalFile(dtd.fileName()).toEncoded();

    struct Row
    {
        QByteArray document;
        bool keepsBefore; // a reference in the DTD itself ends the reading before any entry
    };
    // Rows: an external entity used in content, a parameter entity used inside the DTD, an
    // external DTD that would define inner, and a stylesheet instruction pointing at the file.
    const std::vector<Row> rows {
        { "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + file
                + "\">]><rss><channel><item><title>Before</title></item><item><title>&xxe;</title></item>"
                  "</channel></rss>",
            true },
        { "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY % ext SYSTEM \"" + dtdFile
                + "\"> %ext;]><rss><channel><item><title>Before</title></item><item><title>&inner;</title></item>"
                  "</channel></rss>",
            false },
        { "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"" + dtdFile
                + "\"><rss><channel><item><title>Before</title></item><item><title>&inner;</title></item>"
                  "</channel></rss>",
            true },
        { "<?xml version=\"1.0\"?><?xml-stylesheet href=\"" + file
                + "\"?><rss><channel><item><title>Before</title></item></channel></rss>",
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document.toStdString());
        const auto result = parseQuickly(row.document);
        EXPECT_FALSE(titles(result).join(u'|').contains(QStringLiteral("MARKER")));
        // Where the reference sits in content, the items before it stay; in the third row the
        // undefined &inner; ends the reading at the same place.
        EXPECT_EQ(titles(result), row.keepsBefore ? QStringList { QStringLiteral("Before") } : QStringList());
    }
}

TEST_F(HostileFeedTest, EndsDeepNestingEarly)
{
    // 100000 nested elements between two items; only the first item is required, so the reading
    // may end at some depth.
    const QByteArray deep = "<rss><channel><item><title>Before</title></item>" + QByteArray("<x>").repeated(100000)
        + QByteArray("</x>").repeated(100000) + "<item><title>After</title></item></channel></rss>";
    const auto result = parseQuickly(deep);
    EXPECT_TRUE(result.isFeed);
    EXPECT_EQ(titles(result).value(0), QStringLiteral("Before"));
}

TEST_F(HostileFeedTest, HoldsOnlyTheStartOfAHugeTitle)
{
    // 2 Mi repetitions of "word " make 10 Mi characters of title; the item is kept with its title
    // cut to at most 256 Ki characters from its start.
    const QByteArray huge = "<rss><channel><item><title>Before</title></item><item><title>"
        + QByteArray("word ").repeated(2 * 1024 * 1024) + "</title></item></channel></rss>";
    const auto result = parseQuickly(huge);
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].title, QStringLiteral("Before"));
    EXPECT_TRUE(result.items[1].title.startsWith(QStringLiteral("word word")));
    EXPECT_LE(result.items[1].title.size(), 256 * 1024);
}

} // namespace
