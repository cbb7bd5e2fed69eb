/*
 * Tests the immich:: readers that turn JSON reply bodies into ImmichClient records. Optional keys
 * may be absent or null and then become nullopt, and extra keys such as owner or make are skipped.
 * A wrong type, or a missing required key in any element, throws JsonError for the whole reply.
 * Records compare equal only when all fields match, optional ones included.
 */
#include "TessiroKorvel/sources/ImmichClient.h"
#include "platform/JsonError.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

TEST(ImmichRecordsTest, OptionalKeysMayBeMissingOrNullButNeverOfAnotherType)
{
    const auto albums = immich::readAlbums(R"([
        {"id":"a1","albumName":"Alps","assetCount":3,"owner":{"id":"u"}},
        {"id":"a2","albumName":"Beach","assetCount":9,"shared":null},
        {"id":"a3","albumName":"City","assetCount":1,"shared":true}])");
    ASSERT_EQ(albums.size(), 3u);
    // a1 carries an extra owner object and still reads. Its missing shared key and a2's explicit
    // null both give nullopt.
    EXPECT_EQ(albums[0].shared, std::nullopt);
    EXPECT_EQ(albums[1].shared, std::nullopt);
    EXPECT_EQ(albums[2].shared, true);

    const auto assets = immich::readAssets(R"([
        {"id":"x","type":"IMAGE","exifInfo":null},
        {"id":"y","type":"IMAGE"},
        {"id":"z","type":"VIDEO","exifInfo":{},"width":4000,"height":3000},
        {"id":"w","type":"IMAGE","exifInfo":{"exifImageWidth":4000,"exifImageHeight":3000,"orientation":"6",
         "fileSizeInByte":80000001,"make":"Canon"}}])");
    ASSERT_EQ(assets.size(), 4u);
    EXPECT_EQ(assets[0].exifInfo, std::nullopt);
    EXPECT_EQ(assets[1].exifInfo, std::nullopt);
    // An empty exifInfo object counts as present, so it yields a default Exif rather than nullopt.
    // Orientation is read as text, as "6" shows.
    EXPECT_EQ(assets[2].exifInfo, ImmichClient::Asset::Exif {});
    EXPECT_EQ(assets[2].type, QStringLiteral("VIDEO"));
    EXPECT_EQ(assets[3].exifInfo->orientation, QStringLiteral("6"));
    EXPECT_EQ(assets[3].exifInfo->fileSizeInByte, 80000001);

    const auto page = immich::readSearchPage(R"({"assets":{"items":[],"nextCursor":null}})");
    EXPECT_EQ(page.assets.nextCursor, std::nullopt);
    EXPECT_EQ(
        immich::readSearchPage(R"({"assets":{"items":[],"nextCursor":"2"}})").assets.nextCursor, QStringLiteral("2"));
}

TEST(ImmichRecordsTest, OneBadPartFailsTheWholeReply)
{
    struct Row
    {
        const char* name;
        std::function<void()> read;
    };
    const std::vector<Row> rows {
        { "shared as text",
            [] { immich::readAlbums(R"([{"id":"a","albumName":"A","assetCount":1,"shared":"yes"}])"); } },
        { "person without isHidden",
            [] {
                // The first person is valid, but the second one's missing isHidden is enough to
                // reject the whole list.
                immich::readPeople(R"({"people":[{"id":"p","name":"Ann","isHidden":false},{"id":"q","name":"Bo"}]})");
            } },
        { "asset without type", [] { immich::readAssets(R"([{"id":"x"}])"); } },
        { "search without assets", [] { immich::readSearchPage(R"({"albums":{}})"); } },
        { "version without patch", [] { immich::readVersion(R"({"major":1,"minor":2})"); } },
        { "array for an object", [] { immich::readVersion(R"([1,2,3])"); } },
        { "not JSON", [] { immich::readUser("<html>Welcome to nginx</html>"); } },
        { "a fraction for an integer", [] { immich::readStatsTotal(R"({"total":1.5})"); } },
        { "nested far too deep", [] { immich::readAssets(QByteArray(100000, '[')); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.read(), JsonError);
    }
}

TEST(ImmichRecordsTest, AssetsDifferingInOneOptionalAreNotEqual)
{
    const auto assets = immich::readAssets(R"([{"id":"x","type":"IMAGE"},
        {"id":"x","type":"IMAGE","originalMimeType":"image/jpeg"}])");
    // Only originalMimeType differs, so equality must compare the optional fields too.
    EXPECT_NE(assets[0], assets[1]);
    // dotted joins major, minor and patch with dots.
    EXPECT_EQ(immich::readVersion(R"({"major":1,"minor":135,"patch":3})").dotted(), QStringLiteral("1.135.3"));
}

} // namespace
