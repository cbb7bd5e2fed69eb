/*
 * Checks how ArtConnection::sendImage delivers a picture to the fake TV and how it fails. Each
 * test steers the TV through tv.state (API version, pairing, conn_info edits, scripted answers),
 * runs an upload, then compares the stored picture with the pictures and requests the TV recorded
 * in tv.seen. With API version 0.97 the picture goes out in binary form with no side connection.
 * Any other or unknown version opens the side socket named in conn_info, writes a JSON header and
 * the bytes, and waits for image_added. Waits and retry rests run on the fixture's fake clock, so
 * expire() fires them at once.
 */
#include "frametv/testing/FakeTvFixture.h"

#include <QLocale>
#include <QTimeZone>

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class PictureUploadTest : public FakeTvFixture
{
protected:
    void SetUp() override
    {
        FakeTvFixture::SetUp();
        art = connection();
        char* bytes = jpeg.data(); // one detach, not one per byte
        // Bytes cycle through i × 7 wrapped to a char (byte 40 holds 280 − 256 = 24), so the
        // stored copy matches only if every byte arrives in order, not just the right count.
        for (qsizetype i = 0; i < jpeg.size(); ++i)
            bytes[i] = char(i * 7);
    }

    // Sends the shared buffer with both mattes "none" and the fixed date; the file type defaults
    // to "jpg" and retries to none.
    QCoro::Task<QString> upload(QString fileType = QStringLiteral("jpg"), int retries = 0)
    {
        return art->sendImage(jpeg, fileType, "none", "none", date, retries);
    }

    // 1234567 bytes, the figure the tests expect back as file_size and fileLength.
    QByteArray jpeg = QByteArray(1234567, Qt::Uninitialized);
    // Expected on the wire as "2024:03:05 07:08:09": colons in the date part and zero-padded
    // fields.
    QDateTime date = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Made once in SetUp and shared by every upload in a test, so channel counts add up across the
    // uploads of one test.
    std::unique_ptr<ArtConnection> art;
};

TEST_F(PictureUploadTest, SideSocketUploadLandsInTheStore)
{
    // Both passes use the same connection, so the request and header checks after the loop see
    // only the second, secured pass.
    for (bool secured : { false, true }) {
        SCOPED_TRACE(secured);
        tv.state.sideSocketSecured = secured;
        const QString id = runTask(upload("JPEG"));
        const auto* stored = tv.picture(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->data, jpeg);
        EXPECT_EQ(stored->fileType, "jpg");
        EXPECT_EQ(stored->imageDate, "2024:03:05 07:08:09");
    }
    // The side socket is tied to the request: conn_info repeats request_id as its id.
    const json request = requestsNamed("send_image").back();
    EXPECT_EQ(request["file_type"], "jpg");
    EXPECT_EQ(request["file_size"], 1234567);
    EXPECT_EQ(request["image_date"], "2024:03:05 07:08:09");
    EXPECT_EQ(request["matte_id"], "none");
    EXPECT_EQ(request["portrait_matte_id"], "none");
    EXPECT_EQ(request["conn_info"]["d2d_mode"], "socket");
    EXPECT_EQ(request["conn_info"]["id"], request["request_id"]);

    // One header for the whole picture: part 0 of 1, with the full length.
    const json header = tv.seen.uploadHeaders.back();
    EXPECT_EQ(header["num"], 0);
    EXPECT_EQ(header["total"], 1);
    EXPECT_EQ(header["fileLength"], 1234567);
    EXPECT_EQ(header["fileName"], "image");
    EXPECT_EQ(header["fileType"], "jpg");
    EXPECT_EQ(header["version"], "0.0.1");
    EXPECT_TRUE(header["secKey"].is_string());
    // Upload over a fresh channel every time, left open after success.
    EXPECT_EQ(tv.seen.openings.size(), 2u);
    EXPECT_TRUE(art->isConnected());
}

TEST_F(PictureUploadTest, ImageDateUsesGregorianDigitsWhateverTheLocale)
{
    // The default locale is put back after the loop so no other test runs under an Arabic, Thai or
    // Persian locale.
    const QLocale before;
    for (const char* name : { "ar_EG", "th_TH", "fa_IR" }) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        runTask(upload());
        EXPECT_EQ(requestsNamed("send_image").back()["image_date"], "2024:03:05 07:08:09");
    }
    QLocale::setDefault(before);
}

TEST_F(PictureUploadTest, BinaryFormOnArtApi097)
{
    // On 0.97 the type is upper-cased ("jpeg" becomes "JPEG") and only matte_id of the side-socket
    // fields is kept.
    tv.state.apiVersion = "0.97";
    struct Row
    {
        const char* fileType;
        const char* sent;
    };
    for (Row row : { Row { "jpeg", "JPEG" }, Row { "png", "PNG" } }) {
        SCOPED_TRACE(row.fileType);
        const QString id = runTask(upload(row.fileType));
        ASSERT_TRUE(tv.picture(id));
        EXPECT_EQ(tv.picture(id)->data, jpeg);
        const json request = requestsNamed("send_image").back();
        EXPECT_EQ(request["file_type"], row.sent);
        for (const char* absent : { "request_id", "file_size", "image_date", "portrait_matte_id", "conn_info" })
            EXPECT_FALSE(request.contains(absent)) << absent;
        EXPECT_EQ(request["matte_id"], "none");
    }
    EXPECT_EQ(tv.seen.sideConnections, 0);
    EXPECT_TRUE(tv.seen.uploadHeaders.empty());
}

TEST_F(PictureUploadTest, BinaryHeaderMayBeAtMost65535Bytes)
{
    tv.state.apiVersion = "0.97";
    // The header's size grows one byte per matte character; find the base.
    runTask(art->sendImage("x", "jpg", "m", "none", date));
    const json fields = requestsNamed("send_image").back();
    const json envelope = { { "method", "ms.channel.emit" },
        { "params", { { "event", "art_app_request" }, { "to", "host" }, { "data", fields.dump() } } } };
    // Subtracting the one 'm' gives the envelope's fixed size. If it dumped to 300 bytes, base is
    // 299, and a matte of 65236 characters makes the header exactly 65535 bytes.
    const qsizetype base = qsizetype(envelope.dump().size()) - 1;

    const QString fits(65535 - base, QLatin1Char('m'));
    EXPECT_FALSE(runTask(art->sendImage("x", "jpg", fits, "none", date)).isEmpty());
    // One character more than fits, so the header is 65536 bytes.
    const QString tooLong(65536 - base, QLatin1Char('m'));
    const std::size_t sent = tv.seen.requests.size();
    EXPECT_EQ(frameError(art->sendImage("x", "jpg", tooLong, "none", date)),
        FrameError::badResponse("upload header too large"));
    EXPECT_EQ(tv.seen.requests.size(), sent); // the version is known; nothing went out
}

TEST_F(PictureUploadTest, VersionOtherThan097OrUnknownTakesTheSideSocket)
{
    for (const char* version : { "0.98", "" }) {
        SCOPED_TRACE(version);
        if (QByteArray(version).isEmpty()) {
            // With both version queries failing the version stays unknown, and the upload must
            // still use the side socket.
            tv.on("api_version", [](const ArtExchange& exchange) { exchange.error(-1); });
            tv.on("get_api_version", [](const ArtExchange& exchange) { exchange.error(-1); });
        } else {
            tv.state.apiVersion = version;
        }
        // Exactly one new header per pass shows that each version took the side-socket path.
        const std::size_t before = tv.seen.uploadHeaders.size();
        runTask(connection()->sendImage(jpeg, "jpg", "none", "none", date));
        EXPECT_EQ(tv.seen.uploadHeaders.size(), before + 1);
    }
}

TEST_F(PictureUploadTest, ReadyToUseWithoutAKeyFailsBeforeConnecting)
{
    // ready_to_use without its key is refused before any side connection opens, and the main
    // connection is closed too.
    tv.state.editConnInfo = [](json& info) { info.erase("key"); };
    EXPECT_EQ(frameError(upload()), FrameError::badResponse("conn_info"));
    EXPECT_EQ(tv.seen.sideConnections, 0);
    EXPECT_FALSE(art->isConnected());
}

TEST_F(PictureUploadTest, PortAsTextAndNoSecuredMeansPlainTcp)
{
    tv.state.sideSocketSecured = false;
    tv.state.editConnInfo = [](json& info) {
        // The port arrives as decimal text and "secured" is absent; both are accepted, and the
        // absent flag means an unsecured socket.
        info["port"] = std::to_string(info["port"].get<int>());
        info.erase("secured");
    };
    EXPECT_FALSE(runTask(upload()).isEmpty());
    EXPECT_EQ(tv.seen.uploadHeaders.size(), 1u);
}

TEST_F(PictureUploadTest, WaitsAreLimitedAndLabelled)
{
    struct Row
    {
        const char* name;
        std::function<void(FakeFrameTv&)> setUp;
        std::chrono::milliseconds limit;
        const char* label;
    };
    const std::vector<Row> rows = {
        { "no ready_to_use", [](FakeFrameTv& tv) { tv.onNext("send_image", [](const ArtExchange&) {}); }, 15s,
            "ready_to_use" },
        { "no image_added", [](FakeFrameTv& tv) { tv.state.announcesUploads = false; }, 90s, "image_added" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp(tv);
        // watch runs the upload in the background, so expire can advance the fake clock while it
        // is waiting.
        auto outcome = watch(upload());
        expire(row.limit);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout(row.label));
        // A timed-out upload leaves the connection closed.
        EXPECT_FALSE(art->isConnected());
    }
}

TEST_F(PictureUploadTest, ImageAddedWithoutAContentIdIsABadResponse)
{
    tv.state.apiVersion = "0.97";
    // On 0.97 the reply to send_image carries image_added itself; without a content id it is a bad
    // response.
    tv.onNext("send_image", [](const ArtExchange& exchange) { exchange.answer({ { "event", "image_added" } }); });
    EXPECT_EQ(frameError(upload()), FrameError::badResponse("image_added"));
}

TEST_F(PictureUploadTest, ImageAddedWithoutTheRequestIdStillEndsTheUpload)
{
    // Some TVs announce the picture without repeating the request id.
    tv.state.imageAddedCarriesId = false;
    const QString id = runTask(upload());
    ASSERT_TRUE(tv.picture(id));
    EXPECT_EQ(tv.picture(id)->data, jpeg);
}

TEST_F(PictureUploadTest, SideSocketAddressMustBeTheTvs)
{
    // Another machine on no network of ours: nothing is sent there, and the refusal is logged.
    tv.state.editConnInfo = [](json& info) { info["ip"] = "192.0.2.10"; };
    EXPECT_EQ(frameError(upload()), FrameError::badResponse("side socket address"));
    // Thumbnail transfers check the side-socket address in the same way as uploads.
    const QString id = tv.addPicture(picture({}, "t"));
    EXPECT_EQ(frameError(art->thumbnails({ id })), FrameError::badResponse("side socket address"));
    EXPECT_EQ(tv.seen.sideConnections, 0);
}

TEST_F(PictureUploadTest, RetriesOnFreshChannelsAndReportsTheLastFailure)
{
    // Two refusals, then the TV takes it: three attempts, two rests of 1.5 s.
    tv.onNext("send_image", [](const ArtExchange& exchange) { exchange.error(-1); });
    tv.onNext("send_image", [](const ArtExchange& exchange) { exchange.error(-2); });
    auto outcome = watch(upload("jpg", 2));
    // Each expire releases one 1.5 s rest between attempts.
    expire(1500ms);
    expire(1500ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_TRUE(tv.picture(*outcome->value));
    EXPECT_EQ(requestsNamed("send_image").size(), 3u);
    // One opening per attempt: every retry starts on a new channel.
    EXPECT_EQ(tv.seen.openings.size(), 3u);

    // Three refusals with two retries: the third failure is the one reported.
    for (int code : { -4, -5, -6 })
        tv.onNext("send_image", [code](const ArtExchange& exchange) { exchange.error(code); });
    auto failing = watch(upload("jpg", 2));
    expire(1500ms);
    expire(1500ms);
    ASSERT_TRUE(runUntil([&] { return failing->done; }));
    EXPECT_EQ(failing->errorAs<FrameError>(), FrameError::tvError("send_image", -6));
    // After the last retry fails, the connection is left closed.
    EXPECT_FALSE(art->isConnected());

    // No retries: one attempt and no rest.
    tv.onNext("send_image", [](const ArtExchange& exchange) { exchange.error(-8); });
    // Only timers scheduled from here on are checked, and none of them may be the 1.5 s rest.
    const long timers = clock->scheduledCount();
    EXPECT_EQ(frameError(upload()), FrameError::tvError("send_image", -8));
    for (long i = timers; i < clock->scheduledCount(); ++i)
        EXPECT_NE(clock->history()[std::size_t(i)], 1500ms);
}

TEST_F(PictureUploadTest, ClosingDuringTheRestEndsTheRetries)
{
    tv.onNext("send_image", [](const ArtExchange& exchange) { exchange.error(-1); });
    auto outcome = watch(upload("jpg", 2));
    // Closes while the first rest is pending, after one failed attempt.
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(1500ms); }));
    art->close();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::tvError("send_image", -1));
    // Lets any queued work run, so a late retry would show up as a second opening.
    drainEvents(20);
    EXPECT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_FALSE(art->isConnected());
}

TEST_F(PictureUploadTest, RefusedPairingEndsTheUpload)
{
    tv.state.pairing = FakeFrameTv::Pairing::refuse;
    // A refused pairing surfaces as unauthorized and nothing reaches the store.
    EXPECT_EQ(frameError(upload()), FrameError::unauthorized());
    EXPECT_TRUE(tv.state.pictures.empty());
}

} // namespace
