/*
 * Tests ArtConnection's art requests against a scripted fake TV from FakeTvFixture. Each test
 * sends a request through the connection, drives the returned task with runTask, and then checks
 * both the result and what the fake TV recorded in tv.seen. Replies come from the fake's own state
 * (pictures, art mode, slideshow). onNext can override the reply for one request, and on can
 * override it for every later one, so tests can feed malformed or unusual answers. lastRequest and
 * ownFields reduce the recorded traffic to the fields a call chose to send, and frameError pulls
 * out the failure of a task that must fail.
 */
#include "frametv/testing/FakeTvFixture.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class ArtRequestsTest : public FakeTvFixture
{
protected:
    // The fixture's own setup runs first, then one connection is kept in art for the whole test.
    // NoThumbnailsAskedIsAnsweredWithoutTheTv shows that no opening is recorded merely from
    // creating it.
    void SetUp() override
    {
        FakeTvFixture::SetUp();
        art = connection();
    }

    // The fields of the last art request named `name` the TV received.
    json lastRequest(const char* name)
    {
        // Walks the recorded requests newest first, so when a test sends the same request twice
        // (change_matte at 129 and 132), the latest one is returned. With no match it records a
        // non-fatal failure and returns an empty json, so the caller's comparison fails too.
        for (auto it = tv.seen.requests.rbegin(); it != tv.seen.requests.rend(); ++it) {
            if ((*it)["request"] == name)
                return *it;
        }
        ADD_FAILURE() << "no " << name << " request";
        return {};
    }

    // The request's own fields, without the three every request carries.
    static json ownFields(json fields)
    {
        // The name and the two id fields differ on every request, so removing them lets tests
        // compare a payload with an exact literal. Erasing a key that is absent does nothing.
        for (const char* key : { "request", "id", "request_id" })
            fields.erase(key);
        return fields;
    }

    void answerNext(const char* request, json data)
    {
        // Only the next request of that name gets this reply. data is captured by value, so the
        // lambda keeps its own copy after the caller's argument is gone.
        tv.onNext(request, [data](const ArtExchange& exchange) { exchange.answer(data); });
    }

    std::unique_ptr<ArtConnection> art;
};

TEST_F(ArtRequestsTest, ArtModeStatusIsOnOnlyForTheTextOn)
{
    struct Row
    {
        json reply;
        bool on;
    };
    // "ON" and "on" both read as on, so the text is compared without case. A numeric value or a
    // missing key reads as off rather than failing.
    for (const Row& row :
        { Row { { { "value", "ON" } }, true }, Row { { { "value", "on" } }, true },
            Row { { { "value", "off" } }, false }, Row { { { "value", 1 } }, false }, Row { json::object(), false } }) {
        SCOPED_TRACE(row.reply.dump());
        answerNext("get_artmode_status", row.reply);
        EXPECT_EQ(runTask(art->artModeStatus()), row.on);
    }
}

TEST_F(ArtRequestsTest, SetArtModeSwitchesTheTv)
{
    runTask(art->setArtMode(false));
    EXPECT_FALSE(tv.state.artMode);
    EXPECT_EQ(ownFields(lastRequest("set_artmode_status")), json({ { "value", "off" } }));
    runTask(art->setArtMode(true));
    EXPECT_TRUE(tv.state.artMode);
    // A TV error code comes back as a FrameError naming the request and the code, here -9.
    tv.onNext("set_artmode_status", [](const ArtExchange& exchange) { exchange.error(-9); });
    EXPECT_EQ(frameError(art->setArtMode(true)), FrameError::tvError("set_artmode_status", -9));
}

TEST_F(ArtRequestsTest, ContentListFiltersByCategoryAndKeepsTheTvsOrder)
{
    // Four items: b and a are MY-C0002, c is MY-C0004, and one has no content_id. With myPhotos
    // only b and a remain, in the TV's order rather than sorted. The width text "3840" is read as
    // the number 3840.
    const json list = json::array({ { { "content_id", "b" }, { "category_id", "MY-C0002" } },
        { { "content_id", "c" }, { "category_id", "MY-C0004" } }, { { "category_id", "MY-C0002" } },
        { { "content_id", "a" }, { "category_id", "MY-C0002" }, { "width", "3840" } } });
    // The list is sent here as JSON text and at 86 as a real array; both are accepted.
    answerNext("get_content_list", { { "content_list", list.dump() } });
    auto mine = runTask(art->contentList(ArtCategory::myPhotos));
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].contentId, "b");
    EXPECT_EQ(mine[1].contentId, "a");
    EXPECT_EQ(mine[1].width, 3840);
    EXPECT_EQ(ownFields(lastRequest("get_content_list")), json({ { "category", "MY-C0002" } }));

    answerNext("get_content_list", { { "content_list", list } });
    // With no category, all three items that have an id come back, and the request carries no
    // category field at all.
    EXPECT_EQ(runTask(art->contentList()).size(), 3u);
    EXPECT_EQ(ownFields(lastRequest("get_content_list")), json::object());

    // Unparsable text, a missing key, an array of non-objects and an object instead of an array
    // all fail with badResponse("content_list").
    for (const json& bad : { json { { "content_list", "[{" } }, json::object(), json { { "content_list", "[1,2]" } },
             json { { "content_list", json::object() } } }) {
        SCOPED_TRACE(bad.dump());
        answerNext("get_content_list", bad);
        EXPECT_EQ(frameError(art->contentList()), FrameError::badResponse("content_list"));
    }
}

TEST_F(ArtRequestsTest, StoreRoundTripAgainstTheFakeTv)
{
    const QString first = tv.addPicture({});
    const QString second = tv.addPicture({});
    // This picture's category is not myPhotos, so it stays out of the listing below.
    tv.addPicture(picture("fav", {}, "MY-C0004"));

    auto listed = runTask(art->contentList(ArtCategory::myPhotos));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].contentId, first);
    EXPECT_EQ(listed[0].imageDate, QStringLiteral("2024:03:05 07:08:09"));

    // Nothing has been selected yet, so there is no current artwork, and that is not an error.
    EXPECT_EQ(runTask(art->currentArtwork()), std::nullopt);
    runTask(art->selectImage(second, ArtCategory::myPhotos, true));
    EXPECT_EQ(tv.state.currentContentId, second);
    EXPECT_EQ(runTask(art->currentArtwork())->contentId, second);

    runTask(art->changeMatte(second, "shadowbox_polar"));
    EXPECT_EQ(tv.picture(second)->matteId, "shadowbox_polar");

    EXPECT_TRUE(runTask(art->deleteImages({ first, second })));
    EXPECT_EQ(tv.state.pictures.size(), 1u);
    // The TV confirms only what it had.
    EXPECT_FALSE(runTask(art->deleteImages({ "gone", "fav" })));
}

TEST_F(ArtRequestsTest, SelectAndChangeMatteSendExactlyTheirFields)
{
    const QString id = tv.addPicture({});
    runTask(art->selectImage(id, std::nullopt, false));
    // With no category the field is still sent, as null, and show is sent as false.
    EXPECT_EQ(ownFields(lastRequest("select_image")),
        json({ { "content_id", id.toStdString() }, { "category_id", nullptr }, { "show", false } }));
    runTask(art->changeMatte(id, "none"));
    EXPECT_EQ(
        ownFields(lastRequest("change_matte")), json({ { "content_id", id.toStdString() }, { "matte_id", "none" } }));
    runTask(art->changeMatte(id, "none", QStringLiteral("flexible_polar")));
    EXPECT_EQ(ownFields(lastRequest("change_matte"))["portrait_matte_id"], "flexible_polar");
}

TEST_F(ArtRequestsTest, CurrentArtworkWithoutAnIdIsNoItem)
{
    // A reply carrying only a category has no content_id, so it reads as no item.
    answerNext("get_current_artwork", { { "category_id", "MY-C0002" } });
    EXPECT_EQ(runTask(art->currentArtwork()), std::nullopt);
}

TEST_F(ArtRequestsTest, MatteListReadsEitherKeyAndNeverFails)
{
    answerNext("get_matte_list", { { "matte_list", R"([{"matte_id":"m1","count":5,"on":true}])" } });
    MatteCatalog only = runTask(art->matteList());
    ASSERT_EQ(only.types.size(), 1u);
    // Every value is kept as text: the number 5 becomes "5" and true becomes "1".
    EXPECT_EQ(only.types[0], (std::map<QString, QString> { { "matte_id", "m1" }, { "count", "5" }, { "on", "1" } }));
    EXPECT_TRUE(only.colors.empty());

    answerNext("get_matte_list", { { "matte_type_list", 5 } });
    // A matte_type_list that is not a list gives an empty catalog, not an error.
    EXPECT_EQ(runTask(art->matteList()), MatteCatalog());

    // No override is set, so this is the fake's own catalog.
    const MatteCatalog standard = runTask(art->matteList());
    EXPECT_EQ(standard.typeNames(), QStringList({ "none", "modernthin", "shadowbox" }));
    EXPECT_EQ(standard.colorNames(), QStringList({ "black", "polar", "warm" }));
}

TEST_F(ArtRequestsTest, DeleteConfirmsExactlyTheIdsInOrder)
{
    struct Row
    {
        json reply;
        bool confirmed;
    };
    const json a = { { "content_id", "a" } };
    const json b = { { "content_id", "b" } };
    // The list is accepted as text or as an array. Entries without content_id are skipped.
    // Confirmation needs the ids in the order sent, so a reversed or short list, or a missing key,
    // gives false.
    for (const Row& row : { Row { { { "content_id_list", json::array({ a, b }).dump() } }, true },
             Row { { { "content_id_list", json::array({ a, json { { "x", 1 } }, b }) } }, true },
             Row { { { "content_id_list", json::array({ b, a }) } }, false },
             Row { { { "content_id_list", json::array({ a }) } }, false }, Row { json::object(), false } }) {
        SCOPED_TRACE(row.reply.dump());
        answerNext("delete_image_list", row.reply);
        EXPECT_EQ(runTask(art->deleteImages({ "a", "b" })), row.confirmed);
    }
    // Each id is sent as an object holding content_id, in the order given.
    EXPECT_EQ(lastRequest("delete_image_list")["content_id_list"], json::array({ a, b }));
}

TEST_F(ArtRequestsTest, ThumbnailsOverThePlainAndTheSecureSideSocket)
{
    const QString first = tv.addPicture(picture({}, "first thumbnail"));
    // The second thumbnail is 200000 bytes long, so it is far larger than the first.
    const QString second = tv.addPicture(picture({}, QByteArray(200000, 'x')));
    for (bool secured : { false, true }) {
        SCOPED_TRACE(secured);
        tv.state.sideSocketSecured = secured;
        // The unknown id is simply missing from the map, with no error.
        const auto pictures = runTask(art->thumbnails({ first, second, "missing" }));
        EXPECT_EQ(pictures,
            (std::map<QString, QByteArray> { { first, "first thumbnail" }, { second, QByteArray(200000, 'x') } }));
    }
    const json fields = lastRequest("get_thumbnail_list");
    EXPECT_EQ(fields["conn_info"]["d2d_mode"], "socket");
    // The side connection is tied to the request: conn_info carries the request's own request_id
    // and a numeric connection_id.
    EXPECT_EQ(fields["conn_info"]["id"], fields["request_id"]);
    EXPECT_TRUE(fields["conn_info"]["connection_id"].is_number_unsigned());
    // One side connection per loop pass, plain then secured.
    EXPECT_EQ(tv.seen.sideConnections, 2);
}

TEST_F(ArtRequestsTest, NoThumbnailsAskedIsAnsweredWithoutTheTv)
{
    EXPECT_TRUE(runTask(art->thumbnails({})).empty());
    EXPECT_FALSE(art->isConnected());
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(ArtRequestsTest, OneThumbnailMayComeInsideTheReply)
{
    // When a single id is asked for, the fake puts the bytes in the reply itself, so no side
    // connection is opened.
    tv.state.thumbnailsInReply = true;
    const QString id = tv.addPicture(picture({}, "inline"));
    EXPECT_EQ(runTask(art->thumbnails({ id })), (std::map<QString, QByteArray> { { id, "inline" } }));
    EXPECT_EQ(tv.seen.sideConnections, 0);

    // With two ids asked for, the reply's bytes are not the answer: conn_info is.
    tv.onNext("get_thumbnail_list", [](const ArtExchange& exchange) {
        exchange.answerBinary({ { "x", 1 } }, "bytes");
    });
    EXPECT_EQ(frameError(art->thumbnails({ id, "other" })), FrameError::badResponse("conn_info"));
}

TEST_F(ArtRequestsTest, ConnInfoPortMayBeTextAndMissingSecuredMeansPlain)
{
    const QString id = tv.addPicture(picture({}, "t"));
    tv.state.editConnInfo = [](json& info) {
        // The port arrives as decimal text and is still parsed. With secured removed, the socket
        // is opened plain.
        info["port"] = std::to_string(info["port"].get<int>());
        info.erase("secured");
    };
    EXPECT_EQ(runTask(art->thumbnails({ id })).at(id), "t");
    EXPECT_EQ(tv.seen.sideConnections, 1);
}

TEST_F(ArtRequestsTest, LaterFileWithTheSameIdWins)
{
    // Two files named X1.jpg and X1.png, and one named A.B.jpg.
    const QString x = tv.addPicture(picture("X1", "first"));
    tv.addPicture(picture("X1", "second", "MY-C0002", "png"));
    tv.addPicture(picture("A.B", "dotted"));
    const auto pictures = runTask(art->thumbnails({ x, "A.B" }));
    // Thumbnails are keyed by the file name up to its first dot, so "A.B" becomes "A". The png
    // added later under X1 replaces the first X1.
    EXPECT_EQ(pictures, (std::map<QString, QByteArray> { { "X1", "second" }, { "A", "dotted" } }));
}

TEST_F(ArtRequestsTest, UnusableConnInfoIsABadResponse)
{
    struct Row
    {
        const char* name;
        json reply;
        FrameError error;
    };
    // Text that is not a number is a conn_info error, while a number above the 16-bit port range
    // is reported as a port error.
    const std::vector<Row> rows = {
        { "no conn_info", json::object(), FrameError::badResponse("conn_info") },
        { "conn_info not JSON", { { "conn_info", "{nope" } }, FrameError::badResponse("conn_info") },
        { "no ip", { { "conn_info", { { "port", 1234 } } } }, FrameError::badResponse("conn_info") },
        { "port not a number", { { "conn_info", { { "ip", "127.0.0.1" }, { "port", "80a" } } } },
            FrameError::badResponse("conn_info") },
        { "port out of range", { { "conn_info", { { "ip", "127.0.0.1" }, { "port", 70000 } } } },
            FrameError::badResponse("port") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerNext("get_thumbnail_list", row.reply);
        EXPECT_EQ(frameError(art->thumbnails({ "a", "b" })), row.error);
    }
    // None of the bad replies leads to a side connection.
    EXPECT_EQ(tv.seen.sideConnections, 0);
}

TEST_F(ArtRequestsTest, OlderSlideshowSetterFallsBackToAutoRotation)
{
    tv.state.onlyOldSlideshowRequest = true;
    runTask(art->setSlideshowOrRotation(15, false, ArtCategory::myPhotos));
    // The minutes are sent as text, with an empty sub_category_id and the type "slideshow".
    const json expected
        = { { "value", "15" }, { "category_id", "MY-C0002" }, { "sub_category_id", "" }, { "type", "slideshow" } };
    // set_slideshow_status is tried first, and set_auto_rotation_status is then sent with the
    // identical fields.
    EXPECT_EQ(ownFields(lastRequest("set_slideshow_status")), expected);
    EXPECT_EQ(ownFields(lastRequest("set_auto_rotation_status")), expected);
    EXPECT_EQ(tv.state.slideshowValue, "15");

    // on, unlike onNext, keeps failing every later request, and the error is reported under the
    // name of the fallback request.
    tv.on("set_auto_rotation_status", [](const ArtExchange& exchange) { exchange.error(-3); });
    EXPECT_EQ(frameError(art->setSlideshowOrRotation(15, true, ArtCategory::myPhotos)),
        FrameError::tvError("set_auto_rotation_status", -3));
}

} // namespace
