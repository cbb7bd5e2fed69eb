/*
 * Table tests for the address helpers: isValidHost, channelUrl, httpUrl and isTvSideAddress. URLs
 * are checked part by part through QUrl and QUrlQuery rather than as whole strings. Bad hosts must
 * throw FrameError with a fixed text.
 */
#include "frametv/TvAddress.h"
#include "SampleInterfaces.h"
#include "frametv/FrameError.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Accepted: dotted quads with each part at most 255, and names made of letters, digits, hyphens
// and dots, with a trailing dot allowed. Refused: ports, paths, queries, spaces, a leading hyphen,
// IPv6, user info, full-width digits, three-part addresses and the empty string.
TEST(TvAddressTest, AcceptsIPv4AddressesAndHostNamesOnly)
{
    struct Row
    {
        const char* host;
        bool valid;
    };
    for (Row row : { Row { "192.168.1.20", true }, Row { "10.0.0.255", true }, Row { "living-room.local", true },
             Row { "frame", true }, Row { "frame.", true }, Row { "256.1.1.1", false }, Row { "1.2.3", false },
             Row { "", false }, Row { "tv:8002", false }, Row { "tv/../x", false }, Row { "tv?token=1", false },
             Row { "a b", false }, Row { "-tv", false }, Row { "::1", false }, Row { "tv@evil", false },
             Row { "１.２.３.４", false } }) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(isValidHost(QString::fromUtf8(row.host)), row.valid);
    }
}

// Port 8002 builds wss and 8001 builds ws. A token is added only on 8002 and only when present; an
// empty but present QString still adds the token key, while std::nullopt adds none.
TEST(TvAddressTest, ChannelUrlCarriesTheTokenOnlyOnTheSecurePort)
{
    struct Row
    {
        int port;
        std::optional<QString> token;
        QString scheme;
        QStringList keys;
    };
    const std::vector<Row> rows = {
        { 8002, QStringLiteral("123"), "wss", { "name", "token" } },
        { 8002, std::nullopt, "wss", { "name" } },
        { 8002, QString(), "wss", { "name", "token" } },
        { 8001, QStringLiteral("123"), "ws", { "name" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.port);
        const QUrl url
            = channelUrl("192.168.1.20", row.port, "/api/v2/channels/com.samsung.art-app", "Tessiro Korvel", row.token);
        EXPECT_EQ(url.scheme(), row.scheme);
        EXPECT_EQ(url.host(), "192.168.1.20");
        EXPECT_EQ(url.port(), row.port);
        EXPECT_EQ(url.path(), "/api/v2/channels/com.samsung.art-app");
        QStringList keys;
        for (const auto& item : QUrlQuery(url).queryItems())
            keys << item.first;
        EXPECT_EQ(keys, row.keys);
    }
}

TEST(TvAddressTest, NameIsPercentEncodedBase64)
{
    // "~~~?\?\?>" encodes to "fn5+Pz8/Pg==": all three characters a form decoder would change.
    const QUrl url = channelUrl("tv", 8002, "/p", "~~~?\?\?>", std::nullopt);
    // FullyEncoded output shows "+", "/" and "=" escaped, so a form decoder returns the base64
    // text unchanged.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "name=fn5%2BPz8%2FPg%3D%3D");
}

// Both builders refuse the same hosts with connectionFailed, but with different texts: "bad URL"
// from channelUrl and "bad host" from httpUrl.
TEST(TvAddressTest, RefusesHostsThatAreNotAddresses)
{
    for (const char* host : { "tv/x", "a b", "tv:1", "" }) {
        SCOPED_TRACE(host);
        try {
            channelUrl(host, 8002, "/p", "n", std::nullopt);
            ADD_FAILURE() << "made a URL";
        } catch (const FrameError& error) {
            EXPECT_EQ(error, FrameError::connectionFailed("bad URL"));
        }
        try {
            httpUrl(host, 8001, "/api/v2/");
            ADD_FAILURE() << "made a URL";
        } catch (const FrameError& error) {
            EXPECT_EQ(error, FrameError::connectionFailed("bad host"));
        }
    }
    // A valid host gives a plain http URL with the port and path exactly as given.
    EXPECT_EQ(httpUrl("10.0.0.7", 8001, "/api/v2/").toString(), "http://10.0.0.7:8001/api/v2/");
}

} // namespace

TEST(TvSideAddressTest, OnlyTheTvOrItsOwnNetworkIsAccepted)
{
    const QList<NetworkInterface> interfaces = {
        vantrel::testing::iface("lo", "127.0.0.1", "255.0.0.0", true, true),
        vantrel::testing::iface("wlan0", "192.168.1.20", "255.255.255.0"),
        vantrel::testing::iface("eth1", "10.0.0.2", "255.0.0.0", false),
    };
    struct Row
    {
        const char* tv;
        const char* offered;
        bool accepted;
    };
    for (Row row : { Row { "192.168.1.40", "192.168.1.40", true }, Row { "192.168.1.40", "192.168.1.41", true },
             Row { "frame.local", "frame.local", true }, Row { "192.168.1.40", "192.168.2.41", false },
             Row { "192.168.1.40", "8.8.8.8", false }, Row { "10.0.0.5", "10.0.0.6", false },
             Row { "frame.local", "192.168.1.41", false }, Row { "192.168.1.40", "evil.example", false },
             Row { "192.168.1.40", "", false }, Row { "192.168.1.40", "192.168.1.41:22", false } }) {
        SCOPED_TRACE(std::string(row.tv) + " offers " + row.offered);
        EXPECT_EQ(
            isTvSideAddress(QString::fromLatin1(row.tv), QString::fromLatin1(row.offered), interfaces), row.accepted);
    }
}
