/*
 * Tests PlaceSearch against a loopback HTTP server standing in for the place-search service, whose
 * /v1/search route the fixture answers with canned JSON picked by the decoded name parameter. Each
 * test runs findPlaces to completion, then checks the labels it returns, the request it sent, or
 * the failure wording it ends with. Cases cover splitting typed text into a name and a state or
 * country, one label per place, blank input that sends no request, HTTP and decoding failures,
 * redirect loops, oversized bodies and a 20-second timeout driven by the fake clock. placeName and
 * usStateNames are also tested directly, with no server.
 */
#include "TessiroKorvel/sources/PlaceSearch.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/WeatherService.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"
#include "platform/JsonCodec.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

// PrintTo lives in Qt's namespace so argument-dependent lookup finds it, letting gtest print
// QString mismatches as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Places as the search service lists them for a name.
const char* const denverResults = R"({"results":[
  {"id":5419384,"name":"Denver","latitude":39.73915,"longitude":-104.9847,"feature_code":"PPLA","country_code":"US",
   "timezone":"America/Denver","population":682545,"country":"United States","admin1":"Colorado",
   "admin2":"City and County of Denver"},
  {"id":4853828,"name":"Denver","latitude":42.67137,"longitude":-92.33740,"country_code":"US",
   "country":"United States","admin1":"Iowa","admin2":"Bremer"},
  {"id":5187015,"name":"Denver","latitude":40.23315,"longitude":-76.13717,"country_code":"US",
   "country":"United States","admin1":"Pennsylvania","admin2":"Lancaster"}
 ],"generationtime_ms":0.9})";

// The first and third entries share name, region and country, so they would get the same label;
// the fourth has neither region nor country.
const char* const parisResults = R"json({"results":[
  {"name":"Paris","latitude":48.85341,"longitude":2.3488,"country_code":"FR","country":"France",
   "admin1":"Île-de-France","admin2":"Paris"},
  {"name":"Paris","latitude":33.66094,"longitude":-95.55551,"country_code":"US","country":"United States",
   "admin1":"Texas","admin2":"Lamar"},
  {"name":"Paris","latitude":48.85341,"longitude":2.3488,"country_code":"FR","country":"France",
   "admin1":"Île-de-France","admin2":"Paris (again)"},
  {"name":"Paris","latitude":-1.0,"longitude":1.0}
 ]})json";

class PlaceSearchTest : public LoopbackTest
{
protected:
    // Both service URLs point at the loopback server; base-class members are built first, so
    // server.url() is ready here.
    PlaceSearch search { Geocoder(http, Geocoder::Services { server.url(), server.url(), QStringLiteral("en") }) };

    void SetUp() override
    {
        server.route(QStringLiteral("/v1/search"), [](const HttpExchange& e) {
            // Denver matches in any case, so "denver, co" still finds it, while Paris must match
            // exactly; any other name gets a body with no results key.
            const QString name = e.request().query().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
            if (name.compare(QStringLiteral("denver"), Qt::CaseInsensitive) == 0)
                e.answer(200, denverResults, "application/json");
            else if (name == QStringLiteral("Paris"))
                e.answer(200, parisResults, "application/json");
            else
                e.answer(200, R"({"generationtime_ms":0.3})", "application/json");
        });
    }
    QStringList labels(const QString& typed)
    {
        QStringList list;
        // Labels come out in the service's order, after filtering and dropping repeats.
        for (const WeatherPlace& place : runTask(search.findPlaces(typed)))
            list << place.label();
        return list;
    }
    QString failure(const QString& typed) { return sourceFailure(search.findPlaces(typed)); }
};

TEST_F(PlaceSearchTest, LooksUpANameWithinTheStateOrCountryTyped)
{
    // "CO" keeps only the Colorado entry, and only the part before the comma is sent as the name.
    EXPECT_EQ(labels(QStringLiteral("Denver, CO")), QStringList { QStringLiteral("Denver, Colorado") });
    EXPECT_EQ(server.requests().back().query().queryItemValue(QStringLiteral("name")), QStringLiteral("Denver"));
    EXPECT_EQ(server.requests().back().header("user-agent"), "Tessiro Korvel");
    EXPECT_EQ(labels(QStringLiteral("denver, co")), QStringList { QStringLiteral("Denver, Colorado") });
    EXPECT_EQ(server.requests().back().query().queryItemValue(QStringLiteral("name")), QStringLiteral("denver"));
    // The tab and trailing space around "Iowa" are trimmed, and a full state name filters like its
    // code.
    EXPECT_EQ(labels(QStringLiteral("Denver,\tIowa ")), QStringList { QStringLiteral("Denver, Iowa") });
    // With two qualifiers, the state code PA still picks the Pennsylvania entry.
    EXPECT_EQ(
        labels(QStringLiteral("Denver, United States, PA")), QStringList { QStringLiteral("Denver, Pennsylvania") });
    // The country filter leaves two French entries with one label, so just one is listed.
    EXPECT_EQ(labels(QStringLiteral("Paris, France")), QStringList { QStringLiteral("Paris, Île-de-France, France") });
    // A bare name applies no filter, so all three Denver entries come back.
    EXPECT_EQ(labels(QStringLiteral("Denver")).size(), 3);

    const std::vector<WeatherPlace> denver = runTask(search.findPlaces(QStringLiteral("Denver, CO")));
    ASSERT_EQ(denver.size(), 1u);
    EXPECT_EQ(denver[0], (WeatherPlace { QStringLiteral("Denver"), QStringLiteral("Colorado"), 39.73915, -104.9847 }));
}

TEST_F(PlaceSearchTest, NamesEachPlaceOnce)
{
    // A US place by its state alone, another country's by region and country; repeats once.
    EXPECT_EQ(labels(QStringLiteral("Paris")),
        (QStringList {
            QStringLiteral("Paris, Île-de-France, France"), QStringLiteral("Paris, Texas"), QStringLiteral("Paris") }));
}

TEST_F(PlaceSearchTest, AsksNothingForTextThatNamesNothing)
{
    // Each input is blank or has nothing before its comma; the check after the loop shows none of
    // them reached the server.
    for (const char* typed : { "", "   ", "  , Denver", " \t, CO", ",,," }) {
        SCOPED_TRACE(typed);
        EXPECT_TRUE(runTask(search.findPlaces(QString::fromLatin1(typed))).empty());
    }
    EXPECT_TRUE(server.requests().empty());
    // A leading comma is dropped with its empty piece: the code is the name, looked up as it is.
    EXPECT_EQ(failure(QStringLiteral(", CO")), QStringLiteral("no place called “, CO”"));
    // The server is asked for "CO" and answers without results, hence the not-found wording.
    EXPECT_EQ(server.requests().back().query().queryItemValue(QStringLiteral("name")), QStringLiteral("CO"));
}

TEST_F(PlaceSearchTest, SaysWhenNothingIsFound)
{
    // The failure quotes the text exactly as typed, spaces included.
    EXPECT_EQ(failure(QStringLiteral("  Atlantis ")), QStringLiteral("no place called “  Atlantis ”"));
    // Denver exists but not in Texas; filtering everything away is reported the same as no
    // results.
    EXPECT_EQ(failure(QStringLiteral("Denver, Texas")), QStringLiteral("no place called “Denver, Texas”"));
}

TEST_F(PlaceSearchTest, WordsEveryBadAnswer)
{
    struct Row
    {
        const char* name;
        int status;
        QByteArray body;
        const char* text;
    };
    const char* unreadable = "the place service's answer couldn't be read";
    // Any non-2xx status is worded by its code whatever the body; a 200 body that is not JSON, not
    // UTF-8, has a wrong type or lacks a name is unreadable; a null results list counts as nothing
    // found.
    const std::vector<Row> rows {
        { "400", 400, R"({"error":true,"reason":"Parameter count must be between 1 and 100."})",
            "weather service: HTTP 400" },
        { "500", 500, "oops", "weather service: HTTP 500" },
        { "503", 503, "", "weather service: HTTP 503" },
        { "HTML at 200", 200, "<html><body>Hello</body></html>", unreadable },
        { "invalid UTF-8", 200, "{\"results\":[{\"name\":\"\xff\",\"latitude\":1,\"longitude\":2}]}", unreadable },
        { "a number as text", 200, R"({"results":[{"name":"Oslo","latitude":"59.9","longitude":10.7}]})", unreadable },
        { "a list where a number stands", 200, R"({"results":[{"name":"Oslo","latitude":[59.9],"longitude":10.7}]})",
            unreadable },
        { "an object where the list stands", 200, R"({"results":{"name":"Oslo"}})", unreadable },
        { "null where the list stands", 200, R"({"results":null})", "no place called “Oslo”" },
        { "no name", 200, R"({"results":[{"latitude":59.9,"longitude":10.7}]})", unreadable },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // serve replaces the route with a fixed answer for this row only.
        server.serve(QStringLiteral("/v1/search"), row.status, row.body, "application/json");
        EXPECT_EQ(failure(QStringLiteral("Oslo")), QString::fromUtf8(row.text));
    }
    // Redirecting to the same path loops until the client stops following.
    server.route(QStringLiteral("/v1/search"), [](const HttpExchange& e) { e.redirect(307, "/v1/search"); });
    EXPECT_EQ(failure(QStringLiteral("Oslo")), QStringLiteral("the server kept redirecting"));
    // An endless body must be cut off by a size limit rather than read forever.
    server.route(QStringLiteral("/v1/search"), [](const HttpExchange& e) { e.endless("application/json"); });
    EXPECT_EQ(failure(QStringLiteral("Oslo")), QStringLiteral("the answer was too large"));

    // A handler that never answers leaves the request open, so only the timeout can end it.
    server.route(QStringLiteral("/v1/search"), [](const HttpExchange&) {});
    auto outcome = watch(search.findPlaces(QStringLiteral("Oslo")));
    // Advancing before the 20-second timer is armed would fire nothing and leave the task waiting
    // forever.
    ASSERT_TRUE(
        runUntil([&] { return server.requestCount(QStringLiteral("/v1/search")) > 0 && clock->hasPending(20s); }));
    clock->advance(20s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->errorAs<HttpError>());
    // A timeout surfaces as an HttpError of kind timedOut, checked by kind rather than by wording.
    EXPECT_EQ(outcome->errorAs<HttpError>()->kind(), HttpError::Kind::timedOut);
}

TEST(PlaceNameTest, NamesAPlacemarkAsThePlaceListShowsIt)
{
    using Location = Placemark::Location;
    struct Row
    {
        const char* name;
        Placemark placemark;
        std::optional<QString> label;
    };
    // Without a location no place is made; the US rule needs the code "US" exactly, so "us" keeps
    // the country name.
    const std::vector<Row> rows {
        { "no location", Placemark { std::nullopt, QStringLiteral("Oslo"), {}, {}, {}, {} }, std::nullopt },
        { "town",
            Placemark { Location { 1, 2 }, QStringLiteral("Oslo"), QStringLiteral("Oslo kommune"),
                QStringLiteral("Oslo"), QStringLiteral("NO"), QStringLiteral("Norway") },
            QStringLiteral("Oslo, Oslo, Norway") },
        { "name when no town", Placemark { Location { 1, 2 }, {}, QStringLiteral("Mount Hood"), {}, {}, {} },
            QStringLiteral("Mount Hood") },
        { "the typed name when neither", Placemark { Location { 1, 2 }, {}, {}, {}, {}, QStringLiteral("Iceland") },
            QStringLiteral("Typed, Iceland") },
        { "US by state alone",
            Placemark { Location { 1, 2 }, QStringLiteral("Boulder"), {}, QStringLiteral("Colorado"),
                QStringLiteral("US"), QStringLiteral("United States") },
            QStringLiteral("Boulder, Colorado") },
        { "US code only exactly",
            Placemark { Location { 1, 2 }, QStringLiteral("Boulder"), {}, {}, QStringLiteral("us"),
                QStringLiteral("United States") },
            QStringLiteral("Boulder, United States") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh taken set per row keeps earlier rows from blocking later labels.
        std::set<QString> taken;
        const auto place = PlaceSearch::placeName(row.placemark, QStringLiteral("Typed"), taken);
        EXPECT_EQ(place ? std::optional(place->label()) : std::nullopt, row.label);
        if (place) {
            EXPECT_EQ(place->latitude, 1);
            EXPECT_EQ(place->longitude, 2);
            // Naming the same placemark again with the same taken set yields nothing, because its
            // label is already taken.
            EXPECT_FALSE(PlaceSearch::placeName(row.placemark, QStringLiteral("Typed"), taken));
        }
    }
    // The table holds 51 entries, DC among them and PR not.
    EXPECT_EQ(PlaceSearch::usStateNames().size(), 51u);
    EXPECT_EQ(PlaceSearch::usStateNames().at(QStringLiteral("DC")), QStringLiteral("District of Columbia"));
    EXPECT_FALSE(PlaceSearch::usStateNames().contains(QStringLiteral("PR")));
}

} // namespace
