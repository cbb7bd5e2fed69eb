/*
 * Tests LocationFinder, which gets a position from a QGeoPositionInfoSource made by a factory and
 * names it through a Geocoder reverse lookup. The sources here are either Qt's NMEA source
 * replaying fixed sentences from a buffer or RefusingSource, which reports a refusal. The Geocoder
 * points at the loopback server from LoopbackTest. locate yields a position or a
 * LocationFinder::Failure whose kind is timedOut, denied or unavailable. currentPlace adds a name
 * and falls back to "Current location" when naming fails.
 */
#include "TessiroKorvel/sources/LocationFinder.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"

#include <QBuffer>
#include <QGeoPositionInfo>
#include <QNmeaPositionInfoSource>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// "$<body>*<checksum>": the XOR of the body's bytes, as receivers check it.
QByteArray nmea(const QByteArray& body)
{
    // Every byte of the body is XORed in, and the result is written as two upper-case hex digits.
    // A sum below 16, such as 0xA, is padded to read 0A.
    char sum = 0;
    for (char c : body)
        sum ^= c;
    return '$' + body + '*' + QByteArray::number(uchar(sum), 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// A receiver near Berlin's Alexanderplatz, replayed through Qt's NMEA simulation.
QByteArray berlinFix()
{
    // Positions are in degrees and minutes. 5231.200 means 52 + 31.2 / 60 = 52.52, and 01324.300
    // means 13 + 24.3 / 60 = 13.405, the values the tests expect. The fix is sent as two GGA/RMC
    // pairs one second apart.
    return nmea("GPGGA,120000.00,5231.200,N,01324.300,E,1,08,0.9,34.0,M,0.0,M,,")
        + nmea("GPRMC,120000.00,A,5231.200,N,01324.300,E,0.0,0.0,010524,,,A")
        + nmea("GPGGA,120001.00,5231.200,N,01324.300,E,1,08,0.9,34.0,M,0.0,M,,")
        + nmea("GPRMC,120001.00,A,5231.200,N,01324.300,E,0.0,0.0,010524,,,A");
}

// A receiver that sees no satellite: every sentence says there is no fix.
QByteArray noFix()
{
    QByteArray sentences;
    for (int second = 0; second < 5; ++second)
        sentences += nmea("GPRMC,12000" + QByteArray::number(second) + ".00,V,,,,,,,010524,,,N");
    return sentences;
}

LocationFinder::SourceFactory simulated(QByteArray sentences, int* made = nullptr)
{
    return [sentences, made](QObject* parent) -> QGeoPositionInfoSource* {
        if (made)
            ++*made;
        // The buffer is a child of the source, so it is deleted together with the source. made
        // counts how many sources the finder creates.
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        auto* device = new QBuffer(source);
        device->setData(sentences);
        device->open(QIODevice::ReadOnly);
        source->setDevice(device);
        return source;
    };
}

// A position source whose user has said no, from the start or while it is asked.
class RefusingSource : public QGeoPositionInfoSource
{
public:
    RefusingSource(QObject* parent, bool refusedAlready)
        : QGeoPositionInfoSource(parent)
        , m_error(refusedAlready ? AccessError : NoError)
    {
    }
    int requests = 0;
    void refuse(Error error)
    {
        m_error = error;
        emit errorOccurred(error);
    }
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return m_error; }
    void startUpdates() override { }
    void stopUpdates() override { }
    // requests counts update requests, so a test can wait until the finder has asked before
    // refusing.
    void requestUpdate(int) override { ++requests; }

private:
    Error m_error;
};

class LocationFinderTest : public LoopbackTest
{
protected:
    // Both geocoding services point at the loopback server, so every naming request shows up in
    // server.requests().
    Geocoder geocoder { http, Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } };

    void nameAs(const QByteArray& reply, int status = 200)
    {
        server.serve(QStringLiteral("/reverse"), status, reply, "application/json");
    }
};

TEST_F(LocationFinderTest, NamesTheSimulatedReceiversPosition)
{
    nameAs(R"({"place_id":1,"lat":"52.52","lon":"13.405","name":"Mitte","display_name":"Mitte, Berlin, Deutschland",
               "address":{"suburb":"Mitte","city":"Berlin","state":"Berlin","country":"Germany","country_code":"de"}})");
    LocationFinder finder(clock, geocoder, simulated(berlinFix()));
    const WeatherPlace place = runTask(finder.currentPlace());
    // Name and detail come from the reply's city and state, which are both Berlin here. The query
    // sends the position with six decimals.
    EXPECT_EQ(place.name, QStringLiteral("Berlin"));
    EXPECT_EQ(place.detail, QStringLiteral("Berlin"));
    EXPECT_NEAR(place.latitude, 52.52, 1e-9);
    EXPECT_NEAR(place.longitude, 13.405, 1e-9);
    const HttpRequest& asked = server.requests().back();
    EXPECT_EQ(asked.path(), QStringLiteral("/reverse"));
    EXPECT_EQ(asked.query().queryItemValue(QStringLiteral("lat")), QStringLiteral("52.520000"));
    EXPECT_EQ(asked.query().queryItemValue(QStringLiteral("lon")), QStringLiteral("13.405000"));
    EXPECT_EQ(asked.header("user-agent"), "Tessiro Korvel");
}

TEST_F(LocationFinderTest, KeepsThePositionWhenItCannotBeNamed)
{
    struct Row
    {
        const char* name;
        int status;
        QByteArray reply;
        const char* placeName;
        const char* detail;
    };
    const std::vector<Row> rows {
        { "the service fails", 500, "oops", "Current location", "" },
        { "nothing there", 200, R"({"error":"Unable to geocode"})", "Current location", "" },
        { "not JSON", 200, "<html></html>", "Current location", "" },
        { "a named spot in a country", 200, R"({"name":"Lake Constance","address":{"country":"Germany"}})",
            "Lake Constance", "Germany" },
        { "a village", 200, R"({"name":"","address":{"village":"Kleinow","state":"Brandenburg","country":"Germany"}})",
            "Kleinow", "Brandenburg" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nameAs(row.reply, row.status);
        LocationFinder finder(clock, geocoder, simulated(berlinFix()));
        const WeatherPlace place = runTask(finder.currentPlace());
        EXPECT_EQ(place.name, QString::fromUtf8(row.placeName));
        EXPECT_EQ(place.detail, QString::fromUtf8(row.detail));
        // The receiver's position is kept whatever the naming reply is. A failing or unusable
        // reply gives "Current location" with no detail, and an empty name falls back to the
        // village, with the state as detail.
        EXPECT_NEAR(place.latitude, 52.52, 1e-9);
    }
}

TEST_F(LocationFinderTest, GivesUpAfterThirtySecondsWithoutAFix)
{
    LocationFinder finder(clock, geocoder, simulated(noFix()));
    auto outcome = watch(finder.locate());
    // The 30-second timer must be pending before time moves. At 29 seconds the locate is still
    // open, and one more second ends it as timedOut.
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(30s); }));
    drainEvents(20);
    clock->advance(29s);
    drainEvents();
    EXPECT_FALSE(outcome->done);
    clock->advance(1s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const auto failure = outcome->errorAs<LocationFinder::Failure>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), LocationFinder::Failure::Kind::timedOut);
    EXPECT_EQ(failure->description(), QStringLiteral("this computer's location wasn't found within 30 seconds"));
}

TEST_F(LocationFinderTest, RequestsMadeTogetherShareOneAnswer)
{
    int made = 0;
    // Two locate calls made before either finishes build one source and get equal answers.
    LocationFinder finder(clock, geocoder, simulated(berlinFix(), &made));
    auto first = watch(finder.locate());
    auto second = watch(finder.locate());
    ASSERT_TRUE(runUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(*first->value, *second->value);
    EXPECT_EQ(made, 1);
}

TEST_F(LocationFinderTest, ARefusalEndsTheRequest)
{
    const QString denied = QStringLiteral(
        "location access is off for Tessiro Korvel (location services are off in the system settings)");
    RefusingSource* source = nullptr;
    LocationFinder refusedBefore(
        clock, geocoder, [&](QObject* parent) { return source = new RefusingSource(parent, true); });
    // A source refused from the start ends locate without a single update request.
    const auto before = runTaskExpectingError<LocationFinder::Failure>(refusedBefore.locate());
    EXPECT_EQ(before.description(), denied);
    EXPECT_EQ(source->requests, 0);

    // AccessError and ClosedError, raised while an update is pending, both end the request as
    // denied.
    for (const auto error : { QGeoPositionInfoSource::AccessError, QGeoPositionInfoSource::ClosedError }) {
        LocationFinder refusedWhileAsked(
            clock, geocoder, [&](QObject* parent) { return source = new RefusingSource(parent, false); });
        auto outcome = watch(refusedWhileAsked.currentPlace());
        ASSERT_TRUE(runUntil([&] { return source && source->requests == 1; }));
        source->refuse(error);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->errorAs<LocationFinder::Failure>());
        EXPECT_EQ(outcome->errorAs<LocationFinder::Failure>()->kind(), LocationFinder::Failure::Kind::denied);
    }
    // No refusal leads to a geocoding request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LocationFinderTest, WithoutALocationServiceSaysSo)
{
    // A factory that yields no source gives the unavailable failure.
    LocationFinder finder(clock, geocoder, [](QObject*) { return nullptr; });
    EXPECT_EQ(runTaskExpectingError<LocationFinder::Failure>(finder.locate()).kind(),
        LocationFinder::Failure::Kind::unavailable);
}

} // namespace
