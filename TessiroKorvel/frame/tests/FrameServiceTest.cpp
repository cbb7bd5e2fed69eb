/*
 * Tests FrameService against a fake Frame TV: status checks, art-mode switching, photo and
 * thumbnail loading, uploads, host changes, keeping and forgetting tokens, error wording, and the
 * per-operation watchdog. Each test builds a service with `service`, which takes the keychain, pin
 * store and clock from the fixture. Tests drive its coroutines with runTask, watch and runUntil.
 * They then read back what the fake TV recorded (requests, socket openings, issued tokens) and
 * which timers the fake clock scheduled. The last test drives FrameFinder discovery with a
 * scripted network environment and probe.
 */
#include "TessiroKorvel/frame/FrameService.h"
#include "TessiroKorvel/frame/FrameFinder.h"
#include "frametv/TransportError.h"
#include "frametv/testing/FakeTvFixture.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/MemorySecretStore.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace korvel;
using namespace std::chrono_literals;
using korvel::testing::runTask;
using korvel::testing::runUntil;
using korvel::testing::watch;
using vantrel::ArtItem;
using vantrel::FrameError;
using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;
using vantrel::testing::FakeTvFixture;
using json = nlohmann::json;

namespace {

// A secret store that counts writes, to tell that an unchanged token is not written again.
class CountingSecretStore final : public SecretStore
{
public:
    // Reads pass through uncounted, so `writes` counts only store and remove calls.
    std::optional<QByteArray> load(const QString& service, const QString& account) override
    {
        return m_inner.load(service, account);
    }
    void store(const QString& service, const QString& account, const QByteArray& secret) override
    {
        // Every store counts, even one that repeats the current value, so an unchanged count
        // proves no write was attempted.
        ++writes;
        m_inner.store(service, account, secret);
    }
    void remove(const QString& service, const QString& account) override
    {
        // Removal also counts, so a test comparing `writes` would also catch a token being
        // dropped.
        ++writes;
        m_inner.remove(service, account);
    }
    // Starts at zero for each fixture; tests take a snapshot and compare it after a later
    // operation.
    int writes = 0;

private:
    MemorySecretStore m_inner;
};

// Counts how often a signal fired.
template <typename Signal> std::shared_ptr<int> countSignal(FrameService* frame, Signal signal)
{
    // The counter is shared so the lambda's copy and the returned pointer see the same int. The
    // connection uses `frame` as its context, so it ends with the service while the counter stays
    // readable.
    auto count = std::make_shared<int>(0);
    QObject::connect(frame, signal, frame, [count] { ++*count; });
    return count;
}

// Builds an ArtItem carrying only an id and an optional date string, for feeding storePhotos
// directly.
ArtItem artItem(const char* contentId, std::optional<QString> imageDate = std::nullopt)
{
    ArtItem out;
    out.contentId = QString::fromLatin1(contentId);
    out.imageDate = std::move(imageDate);
    return out;
}

// Encodes a solid 16×9 image as PNG; thumbnail tests compare decoded sizes against QSize(16, 9),
// and different colours give different bytes.
QByteArray png(QColor colour)
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Adds to the fake-TV fixture a keychain backed by a counting store, so tests can check both what
// the keyring holds and how often it was written.
class FrameServiceTest : public vantrel::testing::FakeTvFixture
{
protected:
    FrameService::Collaborators collaborators()
    {
        // The keychain, pin store and clock all come from the fixture, so the service schedules
        // its timers on the fake clock whose pending and history lists the tests inspect.
        return FrameService::Collaborators { keychain, vantrel::LinkContext { pins, clock } };
    }

    std::unique_ptr<FrameService> service(QString host)
    {
        // An empty host is accepted and is how these tests model a service with no TV chosen.
        return std::make_unique<FrameService>(std::move(host), collaborators());
    }

    // Sizes of each get_thumbnail_list request the fake TV received, in order; 17 ids in batches
    // of eight give {8, 8, 1}.
    std::vector<std::size_t> thumbnailBatches() const
    {
        std::vector<std::size_t> sizes;
        for (const json& request : tv.seen.requests) {
            if (request.value("request", "") == "get_thumbnail_list")
                sizes.push_back(request["content_id_list"].size());
        }
        return sizes;
    }

    std::shared_ptr<CountingSecretStore> secrets = std::make_shared<CountingSecretStore>();
    std::shared_ptr<vantrel::Keychain> keychain
        = std::make_shared<vantrel::Keychain>(secrets, QStringLiteral("com.example.test-tv-token"));
};

TEST_F(FrameServiceTest, RefreshWithoutATVOnlyMarksTheLinkUnknown)
{
    auto frame = service(QString());
    // recordArtState also stamps lastChecked (see the last FrameService test), so the comparison
    // below shows refresh leaves it untouched instead of merely absent.
    frame->recordArtState(std::nullopt, std::nullopt);
    const auto checked = frame->lastChecked();
    runTask(frame->refresh());
    EXPECT_EQ(frame->link(), FrameService::Link::unknown());
    EXPECT_EQ(frame->lastChecked(), checked);
    EXPECT_EQ(tv.seen.httpRequests, 0);
}

TEST_F(FrameServiceTest, RefreshReadsTheTVsStatusAndKeepsItsToken)
{
    const QString shown = tv.addPicture(picture(QStringLiteral("MY_F0003")));
    tv.state.currentContentId = shown;
    // The string settings "15" and "shuffleslideshow" are expected back as a SlideshowStatus with
    // 15 as a number and shuffle read as true.
    tv.state.slideshowValue = QStringLiteral("15");
    tv.state.slideshowType = QStringLiteral("shuffleslideshow");
    auto frame = service(tv.host());
    auto linkChanges = countSignal(frame.get(), &FrameService::linkChanged);

    runTask(frame->refresh());
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    ASSERT_TRUE(frame->info());
    EXPECT_EQ(frame->info()->name, QStringLiteral("[TV] Fake Frame"));
    EXPECT_EQ(frame->apiVersion(), QStringLiteral("4.3.4.0"));
    EXPECT_EQ(frame->artModeOn(), true);
    EXPECT_EQ(frame->currentID(), shown);
    EXPECT_EQ(frame->slideshow(), (vantrel::SlideshowStatus { 15, true, QStringLiteral("MY-C0002") }));
    EXPECT_TRUE(frame->lastChecked());
    EXPECT_EQ(*linkChanges, 2); // checking, connected

    // The token the TV issued is in the keyring under the TV's host, and the next check presents it.
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_EQ(keychain->load(tv.host()), tv.seen.issuedTokens.front());
    // The snapshot is taken after the first refresh saved the token, so any write by the second
    // refresh would change it.
    const int writes = secrets->writes;
    runTask(frame->refresh());
    EXPECT_EQ(tv.seen.openings.back().token, tv.seen.issuedTokens.front());
    EXPECT_EQ(secrets->writes, writes); // unchanged: not written again
    // The socket is closed after the check; the TV sees the client go.
    EXPECT_FALSE(frame->connection()->isConnected());
    // The fake TV notices the disconnect asynchronously, so this spins the event loop instead of
    // checking at once.
    EXPECT_TRUE(runUntil([&] { return tv.artClientCount() == 0; }));
}

TEST_F(FrameServiceTest, RefreshOfASilentTVDoesNotTouchTheArtChannel)
{
    tv.state.httpSilent = true;
    auto frame = service(tv.host());
    auto outcome = watch(frame->refresh());
    // With the HTTP side silent, the check can only end once the fake clock is moved on by 8 s.
    expire(8s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(frame->link(), FrameService::Link::failed("the TV didn't answer (is it on and on this network?)"));
    EXPECT_TRUE(frame->lastChecked());
    EXPECT_FALSE(frame->info());
    // No art-socket opening is recorded: a failed HTTP status step stops the check before the art
    // channel, yet lastChecked is still stamped.
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(FrameServiceTest, RefreshToleratesAMissingPictureButNotAMissingArtMode)
{
    // A failing get_current_artwork is tolerated: the link stays connected, and the previously
    // recorded id "old" is cleared to nullopt rather than kept.
    tv.on(QStringLiteral("get_current_artwork"), [](const ArtExchange& exchange) { exchange.error(-1); });
    auto frame = service(tv.host());
    frame->recordArtState(std::nullopt, QStringLiteral("old"));
    runTask(frame->refresh());
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    EXPECT_EQ(frame->currentID(), std::nullopt);

    tv.on(QStringLiteral("get_artmode_status"), [](const ArtExchange& exchange) { exchange.error(-9); });
    // A second service sees get_artmode_status fail, which does fail the check; the API version
    // read before it is kept while art mode stays unknown.
    auto other = service(tv.host());
    runTask(other->refresh());
    EXPECT_EQ(other->link(), FrameService::Link::failed("`get_artmode_status` failed with error -9"));
    EXPECT_EQ(other->apiVersion(), QStringLiteral("4.3.4.0"));
    EXPECT_EQ(other->artModeOn(), std::nullopt);
}

TEST_F(FrameServiceTest, WatchdogClosesTheSocketOfAnOperationThatOverruns)
{
    // A TV that shows its prompt and waits: the connect wait (60 s) outlasts the check's 45 s.
    tv.state.pairing = FakeFrameTv::Pairing::ignore;
    korvel::testing::LogCapture log;
    auto frame = service(tv.host());
    auto outcome = watch(frame->refresh());
    // Both timers must be armed before advancing; otherwise advancing 45 s could happen before the
    // watchdog exists. Only the 45 s watchdog fires, so the refresh ends through it and not
    // through the connect wait.
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(45s) && clock->hasPending(60s); }));
    clock->advance(45s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(
        frame->link(), FrameService::Link::failed("the TV stopped answering partway through; Korvel will try again."));
    // Exactly one matching log line, showing the watchdog fired once.
    EXPECT_EQ(log.lines("Korvel.Frame").count(QStringLiteral("TV operation ran past 45s; closing the art socket")), 1);
    EXPECT_FALSE(frame->connection()->isConnected());
}

TEST_F(FrameServiceTest, OperationWithinItsLimitLeavesNoWatchdogBehind)
{
    korvel::testing::LogCapture log;
    auto frame = service(tv.host());
    // runTimed is wrapped in gate().run, as service operations are. Afterwards no timer may remain
    // pending, so a successful operation must cancel its watchdog.
    const bool on = runTask(frame->gate().run(
        [&] { return frame->runTimed(60s, [](vantrel::ArtConnection& art) { return art.artModeStatus(); }); }));
    EXPECT_TRUE(on);
    EXPECT_TRUE(clock->pending().empty());
    EXPECT_FALSE(frame->connection()->isConnected());
    EXPECT_TRUE(log.lines("Korvel.Frame").isEmpty());
}

TEST_F(FrameServiceTest, TokenIssuedDuringAFailedOperationIsStillKept)
{
    // Pairing issues a token before get_content_list fails; the failure must not lose the token
    // already issued.
    tv.on(QStringLiteral("get_content_list"), [](const ArtExchange& exchange) { exchange.error(-1); });
    auto frame = service(tv.host());
    runTask(frame->loadPhotos(false));
    EXPECT_EQ(frame->photosError(), QStringLiteral("`get_content_list` failed with error -1"));
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_EQ(keychain->load(tv.host()), tv.seen.issuedTokens.front());
}

TEST_F(FrameServiceTest, EmptyHostFailsBeforeAnythingStarts)
{
    auto frame = service(QString());
    // A snapshot of scheduledCount: comparing it below shows the empty host fails before the
    // watchdog timer is armed and before the body runs.
    const long timers = clock->scheduledCount();
    bool ran = false;
    const FrameError error = korvel::testing::runTaskExpectingError<FrameError>(
        frame->runTimed(60s, [&](vantrel::ArtConnection&) -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
    EXPECT_EQ(error.description(), QStringLiteral("connection failed: no TV chosen yet"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(clock->scheduledCount(), timers);
}

TEST_F(FrameServiceTest, OperationsOnOneTVRunOneAfterAnotherEachOnItsOwnSocket)
{
    auto frame = service(tv.host());
    QStringList events;
    // `name` is copied into each lambda because `operation` returns long before the work runs; the
    // references to frame, events and tv stay valid for the whole test.
    auto operation = [&](QString name) {
        return frame->gate().run([&, name] {
            return frame->runTimed(60s, [&, name](vantrel::ArtConnection& art) -> QCoro::Task<> {
                // Counting openings when each body starts shows the second began only after the
                // first had opened its own socket and finished: 0, then 1, and 2 openings in
                // total.
                events << name + " begins after " + QString::number(tv.seen.openings.size()) + " opening(s)";
                co_await art.artModeStatus();
                events << name + " ends";
            });
        });
    };
    auto first = watch(operation(QStringLiteral("first")));
    auto second = watch(operation(QStringLiteral("second")));
    ASSERT_TRUE(runUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(events,
        (QStringList {
            "first begins after 0 opening(s)", "first ends", "second begins after 1 opening(s)", "second ends" }));
    EXPECT_EQ(tv.seen.openings.size(), 2u);
}

TEST_F(FrameServiceTest, EachOperationRunsUnderItsOwnLimit)
{
    tv.addPicture(picture(QStringLiteral("MY_F0001"), png(Qt::red)));
    auto frame = service(tv.host());
    struct Row
    {
        const char* name;
        std::function<QCoro::Task<>()> run;
        // The watchdog duration this row's operation is expected to schedule.
        std::chrono::milliseconds limit;
    };
    const Row rows[] = {
        { "status check", [&] { return frame->refresh(); }, 45s },
        { "My Photos", [&] { return frame->loadPhotos(false); }, 60s },
        { "thumbnails", [&] { return frame->loadThumbnails({ QStringLiteral("MY_F0001") }); }, 60s },
        { "Art Mode", [&] { return frame->setArtMode(false); }, 60s },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only timers scheduled during this row are searched, so a limit scheduled by an earlier
        // row can't satisfy a later one.
        const std::size_t before = clock->history().size();
        runTask(row.run());
        const auto& history = clock->history();
        EXPECT_NE(std::find(history.begin() + long(before), history.end(), row.limit), history.end());
    }
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    // The last row switched Art Mode off; the service's view and the fake TV must agree.
    EXPECT_EQ(frame->artModeOn(), false);
    EXPECT_FALSE(tv.state.artMode);
}

TEST_F(FrameServiceTest, MyPhotosAreListedNewestFirstWithThumbnailsInBatchesOfEight)
{
    // 17 pictures dated 01 to 17 January, so the newest, MY_F0017, must come first and MY_F0001
    // last.
    for (int i = 1; i <= 17; ++i) {
        FakeFrameTv::Picture dated
            = picture(QStringLiteral("MY_F%1").arg(i, 4, 10, QChar(u'0')), png(QColor::fromHsv(i * 20, 200, 200)));
        dated.imageDate = QStringLiteral("2024:01:%1 10:00:00").arg(i, 2, 10, QChar(u'0'));
        tv.addPicture(dated);
    }
    // A picture in another category is left out of My Photos, which is why 17 are listed and not
    // 18.
    FakeFrameTv::Picture favourite = picture(QStringLiteral("MY_F0099"));
    favourite.categoryId = QStringLiteral("MY-C0004");
    tv.addPicture(favourite);
    auto frame = service(tv.host());
    auto loading = countSignal(frame.get(), &FrameService::loadingPhotosChanged);
    runTask(frame->loadPhotos(true));

    ASSERT_EQ(frame->myPhotos().size(), 17u);
    EXPECT_EQ(frame->myPhotos().front().contentId, QStringLiteral("MY_F0017"));
    EXPECT_EQ(frame->myPhotos().back().contentId, QStringLiteral("MY_F0001"));
    EXPECT_EQ(thumbnailBatches(), (std::vector<std::size_t> { 8, 8, 1 }));
    EXPECT_EQ(frame->thumbnails().size(), 17u);
    EXPECT_EQ(frame->thumbnails().at(QStringLiteral("MY_F0005")).size(), QSize(16, 9));
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    EXPECT_FALSE(frame->loadingPhotos());
    // loadingPhotos changes twice: on at the start, off at the end.
    EXPECT_EQ(*loading, 2);

    // Everything is there: asking again sends nothing.
    runTask(frame->loadThumbnails({ QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") }));
    // Still three batches: ids whose thumbnails are already held send no new request.
    EXPECT_EQ(thumbnailBatches().size(), 3u);
}

TEST_F(FrameServiceTest, EmptyStoreListsNothing)
{
    auto frame = service(tv.host());
    runTask(frame->loadPhotos(true));
    EXPECT_TRUE(frame->myPhotos().empty());
    EXPECT_TRUE(frame->thumbnails().empty());
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    EXPECT_TRUE(thumbnailBatches().empty());
}

TEST_F(FrameServiceTest, ThumbnailsThatAreNoPicturesLeaveNoEntry)
{
    tv.addPicture(picture(QStringLiteral("good"), png(Qt::green)));
    tv.addPicture(picture(QStringLiteral("stale"), png(Qt::red)));
    auto frame = service(tv.host());
    runTask(frame->loadPhotos(true));
    ASSERT_TRUE(frame->thumbnails().contains(QStringLiteral("stale")));
    // Index 1 is "stale", so it disappears from the TV, and "bad" carries bytes that don't decode.
    // After the reload neither has an entry, leaving only "good".
    tv.state.pictures.erase(tv.state.pictures.begin() + 1);
    tv.addPicture(picture(QStringLiteral("bad"), QByteArray("not a picture")));
    runTask(frame->loadPhotos(true));
    EXPECT_EQ(frame->thumbnails().size(), 1u);
    EXPECT_TRUE(frame->thumbnails().contains(QStringLiteral("good")));
}

TEST_F(FrameServiceTest, FailedThumbnailBatchStopsTheRestAndIsLogged)
{
    for (int i = 1; i <= 17; ++i)
        tv.addPicture(picture(QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0')), png(Qt::blue)));
    int batch = 0;
    // The second batch (ids p09 to p16) fails. The first batch's eight thumbnails are kept, the
    // third batch is never requested (batch stays 2), and the failure is logged rather than
    // surfaced.
    tv.on(QStringLiteral("get_thumbnail_list"), [&](const ArtExchange& exchange) {
        if (++batch == 2)
            exchange.error(-4);
        else
            exchange.standard();
    });
    korvel::testing::LogCapture log;
    auto frame = service(tv.host());
    QStringList ids;
    for (int i = 1; i <= 17; ++i)
        ids << QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0'));
    runTask(frame->loadThumbnails(ids));
    EXPECT_EQ(batch, 2);
    EXPECT_EQ(frame->thumbnails().size(), 8u);
    EXPECT_TRUE(frame->thumbnails().contains(QStringLiteral("p01")));
    EXPECT_EQ(
        log.lines("Korvel.Frame"), QStringList { "Thumbnails failed: `get_thumbnail_list` failed with error -4" });
}

TEST_F(FrameServiceTest, OversizedThumbnailsAreNotDecoded)
{
    tv.addPicture(picture(QStringLiteral("small"), png(Qt::green)));
    // 17 MiB of trailing zeros makes this reply oversized; it is skipped, while "small" from the
    // same request still decodes.
    tv.addPicture(picture(QStringLiteral("huge"), png(Qt::blue) + QByteArray(17 * 1024 * 1024, 0)));
    auto frame = service(tv.host());
    runTask(frame->loadThumbnails({ QStringLiteral("small"), QStringLiteral("huge") }));
    EXPECT_TRUE(frame->thumbnails().contains(QStringLiteral("small")));
    EXPECT_FALSE(frame->thumbnails().contains(QStringLiteral("huge")));
}

TEST_F(FrameServiceTest, OnlyTheThumbnailsAskedForAreKept)
{
    tv.addPicture(picture(QStringLiteral("asked"), png(Qt::green)));
    tv.addPicture(picture(QStringLiteral("pushed"), png(Qt::red)));
    // With sendsEveryThumbnail the fake also returns "pushed", which was never asked for and must
    // not be stored.
    tv.state.sendsEveryThumbnail = true;
    auto frame = service(tv.host());
    runTask(frame->loadThumbnails({ QStringLiteral("asked") }));
    EXPECT_EQ(frame->thumbnails().size(), 1u);
    EXPECT_TRUE(frame->thumbnails().contains(QStringLiteral("asked")));
}

TEST_F(FrameServiceTest, ThumbnailsUpToSixtyFourMegapixelsAreDecoded)
{
    // 20 megapixels: more than the 64 MB a decoder allocation limit would allow.
    QImage large(5000, 4000, QImage::Format_RGB32);
    large.fill(QColor(200, 120, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(large));
    tv.addPicture(picture(QStringLiteral("large"), jpeg));
    auto frame = service(tv.host());
    runTask(frame->loadThumbnails({ QStringLiteral("large") }));
    ASSERT_TRUE(frame->thumbnails().contains(QStringLiteral("large")));
    // The large image is kept at full size, not scaled down.
    EXPECT_EQ(frame->thumbnails().at(QStringLiteral("large")).size(), QSize(5000, 4000));
}

TEST_F(FrameServiceTest, StoredPhotosAreOrderedByDateThenContentId)
{
    tv.addPicture(picture(QStringLiteral("b"), png(Qt::red)));
    tv.addPicture(picture(QStringLiteral("gone"), png(Qt::red)));
    auto frame = service(tv.host());
    runTask(frame->loadThumbnails({ QStringLiteral("b"), QStringLiteral("gone") }));
    ASSERT_EQ(frame->thumbnails().size(), 2u);
    // Expected order: b, c, a, undated. The newest date comes first, equal dates go by content id
    // descending (c before a), and undated items go last. The "gone" thumbnail is dropped because
    // its id is no longer listed, while "b" keeps its.
    frame->storePhotos({ artItem("a", QStringLiteral("2024:01:01")), artItem("undated"),
        artItem("b", QStringLiteral("2024:05:01")), artItem("c", QStringLiteral("2024:01:01")) });
    QStringList order;
    for (const ArtItem& photo : frame->myPhotos())
        order << photo.contentId;
    EXPECT_EQ(order, (QStringList { "b", "c", "a", "undated" }));
    EXPECT_EQ(frame->thumbnails().size(), 1u);
    EXPECT_TRUE(frame->thumbnails().contains(QStringLiteral("b")));
}

TEST_F(FrameServiceTest, ArtModeSwitchReportsFailuresInTheLink)
{
    auto frame = service(tv.host());
    runTask(frame->setArtMode(false));
    EXPECT_EQ(frame->artModeOn(), false);

    // A failed switch leaves artModeOn at its last known value (false), and lastChecked keeps its
    // earlier value.
    tv.on(QStringLiteral("set_artmode_status"), [](const ArtExchange& exchange) { exchange.error(-2); });
    const auto checked = frame->lastChecked();
    runTask(frame->setArtMode(true));
    EXPECT_EQ(frame->artModeOn(), false);
    EXPECT_EQ(frame->link(), FrameService::Link::failed("`set_artmode_status` failed with error -2"));
    EXPECT_EQ(frame->lastChecked(), checked);
}

TEST_F(FrameServiceTest, AnotherHostClearsWhatWasKnownAndUsesThatHostsToken)
{
    FakeFrameTv other;
    ASSERT_TRUE(other.start());
    other.state.knownTokens << QStringLiteral("other-token");
    // The other TV already accepts "other-token", and the keychain holds it under that TV's host,
    // so switching to it should reuse the token without pairing again.
    keychain->save(QStringLiteral("other-token"), other.host());

    auto frame = service(tv.host());
    runTask(frame->refresh());
    // onNext fails only the next get_content_list, leaving a photosError whose survival across the
    // host change is checked below.
    tv.onNext(QStringLiteral("get_content_list"), [](const ArtExchange& exchange) { exchange.error(-1); });
    runTask(frame->loadPhotos(false));
    frame->storePhotos({ artItem("x") });
    const auto checked = frame->lastChecked();
    const auto connection = frame->connection();

    auto hostChanges = countSignal(frame.get(), &FrameService::hostChanged);
    // Setting the host it already has changes nothing: no signal, the same connection object, the
    // link still connected.
    frame->setHost(tv.host());
    EXPECT_EQ(*hostChanges, 0);
    EXPECT_EQ(frame->connection(), connection);
    EXPECT_EQ(frame->link(), FrameService::Link::connected());

    frame->setHost(other.host());
    EXPECT_EQ(*hostChanges, 1);
    EXPECT_EQ(frame->link(), FrameService::Link::unknown());
    EXPECT_FALSE(frame->info());
    EXPECT_FALSE(frame->apiVersion());
    EXPECT_FALSE(frame->artModeOn());
    EXPECT_FALSE(frame->currentID());
    EXPECT_TRUE(frame->myPhotos().empty());
    // Host-specific facts are cleared, but slideshow, photosError and lastChecked are all still
    // present after the switch.
    EXPECT_TRUE(frame->slideshow());
    EXPECT_EQ(frame->photosError(), QStringLiteral("`get_content_list` failed with error -1"));
    EXPECT_EQ(frame->lastChecked(), checked);

    runTask(frame->loadPhotos(false));
    ASSERT_EQ(other.seen.openings.size(), 1u);
    EXPECT_EQ(other.seen.openings.front().token, QStringLiteral("other-token"));
    // The new host's stored token is presented and no new one is issued.
    EXPECT_TRUE(other.seen.issuedTokens.isEmpty());
}

TEST_F(FrameServiceTest, AnswersOfTheOldTvNeverLandOnTheNewOne)
{
    FakeFrameTv other;
    ASSERT_TRUE(other.start());
    std::optional<ArtExchange> pending;
    // Holding the get_artmode_status exchange lets the host change happen mid-check; the old TV's
    // answer then arrives late and must be discarded.
    tv.onNext(QStringLiteral("get_artmode_status"), [&](const ArtExchange& exchange) { pending = exchange; });
    tv.state.artMode = false;
    auto frame = service(tv.host());
    auto check = watch(frame->refresh());
    ASSERT_TRUE(runUntil([&] { return pending.has_value(); }));
    frame->setHost(other.host());
    pending->standard();
    ASSERT_TRUE(runUntil([&] { return check->done; }));
    // The new TV was never contacted: it is unknown, not failed, and holds nothing of the old one.
    EXPECT_EQ(frame->link(), FrameService::Link::unknown());
    EXPECT_FALSE(frame->artModeOn());
    EXPECT_FALSE(frame->apiVersion());
    EXPECT_FALSE(frame->lastChecked());
    EXPECT_TRUE(other.seen.openings.empty());
}

TEST_F(FrameServiceTest, ServiceMayGoAwayWhileItsOperationsWait)
{
    std::optional<ArtExchange> pending;
    tv.onNext(QStringLiteral("get_content_list"), [&](const ArtExchange& exchange) { pending = exchange; });
    auto frame = service(tv.host());
    auto running = watch(frame->loadPhotos(true));
    auto queued = watch(frame->setArtMode(false));
    ASSERT_TRUE(runUntil([&] { return pending.has_value(); }));
    // The service is destroyed while loadPhotos waits on the TV and setArtMode waits behind it in
    // the gate. Both tasks still finish without error, and the queued switch never reaches the TV.
    frame.reset();
    pending->standard();
    ASSERT_TRUE(runUntil([&] { return running->done && queued->done; }));
    EXPECT_FALSE(running->error);
    EXPECT_FALSE(queued->error);
    EXPECT_TRUE(requestsNamed("set_artmode_status").empty());
}

TEST_F(FrameServiceTest, ErrorsReadAsShortSentences)
{
    struct Row
    {
        std::exception_ptr error;
        const char* text;
    };
    using Kind = vantrel::TransportError::Kind;
    // interrupted and channelTimeout get fixed sentences, and other FrameErrors read as their
    // description. TransportErrors are grouped by kind, with `other` showing its message, and any
    // other exception falls back to its what() text.
    const Row rows[] = {
        { std::make_exception_ptr(FrameError::interrupted("Operation canceled")),
            "the TV stopped answering partway through; Korvel will try again." },
        { std::make_exception_ptr(FrameError::connectionFailed("Operation canceled")),
            "connection failed: Operation canceled" },
        { std::make_exception_ptr(FrameError::channelTimeout("ms.channel.ready")),
            "the TV's art service isn't answering right now (it can pause while the TV is busy with an app). Korvel "
            "will try again." },
        { std::make_exception_ptr(FrameError::timeout("reply")), "timed out waiting for reply" },
        { std::make_exception_ptr(FrameError::timeout("ms.channel.ready")), "timed out waiting for ms.channel.ready" },
        { std::make_exception_ptr(FrameError::connectionFailed("no TV chosen yet")),
            "connection failed: no TV chosen yet" },
        { std::make_exception_ptr(FrameError::unauthorized()), "the TV refused the connection (pairing denied)" },
        { std::make_exception_ptr(vantrel::TransportError(Kind::timedOut, "x")),
            "the TV didn't answer (is it on and on this network?)" },
        { std::make_exception_ptr(vantrel::TransportError(Kind::cannotConnectToHost, "x")),
            "couldn't reach the TV (is it on and on this network?)" },
        { std::make_exception_ptr(vantrel::TransportError(Kind::networkConnectionLost, "x")),
            "couldn't reach the TV (is it on and on this network?)" },
        { std::make_exception_ptr(vantrel::TransportError(Kind::cannotFindHost, "x")),
            "couldn't reach the TV (is it on and on this network?)" },
        { std::make_exception_ptr(vantrel::TransportError(Kind::other, "Protocol error")), "Protocol error" },
        { std::make_exception_ptr(std::runtime_error("something else")), "something else" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FrameService::describeError(row.error), QString::fromUtf8(row.text));
    }
}

TEST_F(FrameServiceTest, UploadRunsThroughTheGateUnderItsLimit)
{
    tv.state.sideSocketSecured = true;
    // 600 KiB of patterned bytes, so any truncated or reordered chunk would no longer equal what
    // the fake TV stored.
    QByteArray jpeg(600 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < jpeg.size(); ++i)
        jpeg[i] = char(i * 13);
    auto frame = service(tv.host());
    const QString id = runTask(frame->upload(jpeg, 210s));
    ASSERT_TRUE(tv.picture(id));
    EXPECT_EQ(tv.picture(id)->data, jpeg);
    EXPECT_EQ(tv.picture(id)->matteId, QStringLiteral("none"));
    const auto& history = clock->history();
    // The 210 s passed to upload must appear among the timers scheduled, and none may still be
    // pending afterwards.
    EXPECT_NE(std::find(history.begin(), history.end(), 210s), history.end());
    EXPECT_TRUE(clock->pending().empty());
    EXPECT_FALSE(frame->connection()->isConnected());
}

TEST_F(FrameServiceTest, MissingPinStoreIsAFrameError)
{
    // A null pin store must become a FrameError before any socket is opened.
    FrameService frame(tv.host(), FrameService::Collaborators { keychain, vantrel::LinkContext { nullptr, clock } });
    const FrameError error = korvel::testing::runTaskExpectingError<FrameError>(frame.upload(QByteArray("jpeg"), 60s));
    EXPECT_EQ(error, FrameError::connectionFailed("no store for the TV's certificate pin"));
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(FrameServiceTest, ForgettingATvDropsItsTokensAndItsPinTogether)
{
    auto frame = service(tv.host());
    runTask(frame->refresh());
    // A token under "remote:" plus the host also belongs to this TV and must go, while an
    // unrelated host's entry must survive.
    keychain->save(QStringLiteral("remote-token"), QStringLiteral("remote:") + tv.host());
    keychain->save(QStringLiteral("other"), QStringLiteral("10.0.0.99"));
    ASSERT_TRUE(keychain->load(tv.host()));
    ASSERT_TRUE(pins->pin(tv.host()));

    EXPECT_TRUE(frame->forgetTv());
    EXPECT_FALSE(keychain->load(tv.host()));
    EXPECT_FALSE(keychain->load(QStringLiteral("remote:") + tv.host()));
    EXPECT_FALSE(pins->pin(tv.host()));
    EXPECT_EQ(keychain->load(QStringLiteral("10.0.0.99")), QStringLiteral("other"));
    // Added again, the TV pairs afresh.
    runTask(frame->refresh());
    EXPECT_EQ(tv.seen.issuedTokens.size(), 2);
    // Pairing again shows up as a second issued token, with the last opening presenting no token.
    EXPECT_FALSE(tv.seen.openings.back().token);
}

TEST_F(FrameServiceTest, RecordedArtStateMarksTheLinkConnected)
{
    tv.on(QStringLiteral("set_artmode_status"), [](const ArtExchange& exchange) { exchange.error(-2); });
    auto frame = service(tv.host());
    frame->recordArtState(std::nullopt, QStringLiteral("kept"));
    runTask(frame->setArtMode(false));
    ASSERT_EQ(frame->link().kind, FrameService::Link::Kind::failed);
    // Even after a failed operation, recording an art state marks the link connected and stamps
    // lastChecked; a nullopt current id keeps "kept" rather than clearing it.
    frame->recordArtState(true, std::nullopt);
    EXPECT_EQ(frame->artModeOn(), true);
    EXPECT_EQ(frame->currentID(), QStringLiteral("kept"));
    EXPECT_EQ(frame->link(), FrameService::Link::connected());
    EXPECT_TRUE(frame->lastChecked());
}

TEST(FrameFinderTest, DiscoveryEmptiesTheListAndReportsWhileItRuns)
{
    vantrel::TVDiscovery::Environment environment;
    vantrel::NetworkInterface lan;
    lan.name = QStringLiteral("eth0");
    lan.address = *vantrel::parseIPv4(QStringLiteral("10.9.8.1"));
    // A /30 mask gives host addresses .1 and .2; .1 is the interface itself, so each scan probes
    // only 10.9.8.2.
    lan.netmask = *vantrel::parseIPv4(QStringLiteral("255.255.255.252"));
    lan.up = true;
    environment.network.interfaces = [lan] { return QList<vantrel::NetworkInterface> { lan }; };
    environment.network.defaultRoute = [] { return QString(); };
    std::vector<Completion<>> answers;
    // Each probe parks on a Completion that the test resolves, so the in-progress state can be
    // seen before the scan finishes.
    environment.probe
        = [&answers](QString host, std::chrono::milliseconds) -> QCoro::Task<std::optional<vantrel::DiscoveredTV>> {
        Completion<> answer;
        answers.push_back(answer);
        co_await answer;
        co_return vantrel::DiscoveredTV { host, QStringLiteral("Hall"), QStringLiteral("LS03"), true };
    };
    FrameFinder finder(environment);
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        auto outcome = watch(finder.discover());
        // The earlier result is cleared at once, and the scan shows while it runs.
        EXPECT_TRUE(finder.discovering());
        EXPECT_TRUE(finder.discovered().isEmpty());
        // Waits until this scan's single probe is registered before answering it.
        ASSERT_TRUE(runUntil([&] { return answers.size() == std::size_t(scan + 1); }));
        answers.back().resolve();
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_FALSE(finder.discovering());
        ASSERT_EQ(finder.discovered().size(), 1);
        EXPECT_EQ(finder.discovered().front().host, QStringLiteral("10.9.8.2"));
    }
}

} // namespace
