/*
 * Drives the app model against fake TVs to check slideshow settings, frame refreshes, pushes and
 * single card uploads. Each test builds an AppHarness, adds fake TVs, describes a household whose
 * frames point at their hosts and makes the model from those settings. Time moves only when a test
 * passes or advances the harness clock, so a hang is made by steering a TV to stay silent, waiting
 * until it has been reached and then passing the relevant limit. Results are read from the model's
 * frame records, the state saved on disk, the log lines and what each fake TV has seen.
 */
#include "AppHarness.h"

#include "frametv/FrameError.h"
#include "platform/Async.h"

#include <QBuffer>

using namespace korvel;
using namespace korvel::testing;
using vantrel::FrameError;
using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;

namespace {

// A real JPEG encoded from a 64 by 36 fill, so the fake TV receives image bytes; the same picture
// serves as the preview.
DrawnCard card(CardKind kind)
{
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return DrawnCard { kind, jpeg, 0.92, picture };
}

// Counts the entries in the clock's history equal to limit; the push test uses it to count timers
// of 300 s.
int timersOf(const AppHarness& harness, std::chrono::milliseconds limit)
{
    const auto& history = harness.clock->history();
    return int(std::count(history.begin(), history.end(), limit));
}

} // namespace

TEST(FramesTest, SlideshowSettingsGoToEveryFrameThatIsOn)
{
    struct Row
    {
        const char* name;
        SlideshowChoice choice;
        bool shuffle;
        // steer changes only the Hall TV, so Den's line in every row shows the other frame is
        // still set.
        std::function<void(FakeFrameTv& first)> steer;
        // A TV that stops answering: once this holds, its time limit passes.
        std::function<bool(const FakeFrameTv& first)> hangsAfter = {};
        // Passed only after hangsAfter holds; it stays zero in rows without a hang.
        std::chrono::milliseconds limit {};
        // Every row expects true, so one frame failing doesn't fail the whole call.
        bool result = true;
        QStringList lines = {};
    };
    const Row rows[] = {
        { "off", SlideshowChoice::off, false, [](FakeFrameTv&) {}, {}, {}, true,
            { QStringLiteral("Hall slideshow off"), QStringLiteral("Den slideshow off") } },
        { "15 minutes, shuffled", SlideshowChoice::fifteen, true, [](FakeFrameTv&) {}, {}, {}, true,
            { QStringLiteral("Hall slideshow: every 15 min, shuffled"),
                QStringLiteral("Den slideshow: every 15 min, shuffled") } },
        { "a Frame showing TV", SlideshowChoice::hour, false, [](FakeFrameTv& tv) { tv.state.artMode = false; }, {}, {},
            true,
            { QStringLiteral("Hall isn't in Art Mode; the slideshow starts with the next update in Art Mode."),
                QStringLiteral("Den slideshow: every hour") } },
        { "a Frame that refuses", SlideshowChoice::hour, false,
            [](FakeFrameTv& tv) { tv.state.pairing = FakeFrameTv::Pairing::refuse; }, {}, {}, true,
            { QStringLiteral("Couldn't set Hall's slideshow: the TV refused the connection (pairing denied)"),
                QStringLiteral("Den slideshow: every hour") } },
        // It takes the connection and says nothing: the 40 s limit of the operation cuts it off.
        { "a Frame that stops answering", SlideshowChoice::hour, false,
            [](FakeFrameTv& tv) { tv.state.pairing = FakeFrameTv::Pairing::ignore; },
            [](const FakeFrameTv& tv) { return !tv.seen.openings.empty(); }, 40s, true,
            { QStringLiteral("Couldn't set Hall's slideshow: the TV stopped answering partway through; Korvel will "
                             "try again."),
                QStringLiteral("Den slideshow: every hour") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        FakeFrameTv& hallTv = harness.addTv("02:00:00:00:00:01");
        FakeFrameTv& denTv = harness.addTv("02:00:00:00:00:02");
        row.steer(hallTv);
        Household home;
        home.settings.slideshow = row.choice;
        home.settings.slideshowShuffle = row.shuffle;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), hallTv.host());
        home.addFrame(QStringLiteral("Den"), denTv.host());
        // Attic is off, so no row has a line for it.
        home.addFrame(QStringLiteral("Attic"), QStringLiteral("127.0.0.250")).enabled = false;
        AppModel& model = harness.make(home.settings);

        // Watched, not run, so time can be passed partway through for the hanging row; finish then
        // collects the result.
        auto outcome = watch(model.applySlideshowSettings());
        if (row.hangsAfter) {
            ASSERT_TRUE(harness.waitFor([&] { return row.hangsAfter(hallTv); }));
            harness.pass(row.limit);
        }
        EXPECT_EQ(harness.finish(outcome), row.result);
        EXPECT_EQ(harness.logLines(), row.lines);
        // A slideshow is recorded for Hall exactly when its log line reports one set, so the
        // not-in-Art-Mode, refusing and silent rows leave it unset.
        EXPECT_EQ(model.frames().at(hall.id)->slideshow().has_value(),
            row.lines.first().startsWith(QStringLiteral("Hall slideshow")));
    }
}

TEST(FramesTest, NoSlideshowIsSentInATestCopyOrWithoutAFrameThatIsOn)
{
    // Two cases: a test copy with the frame on, and a real copy with the frame off; each must
    // return false, open no connection and log nothing.
    for (const bool testCopy : { true, false }) {
        SCOPED_TRACE(testCopy);
        AppHarness harness;
        harness.testCopy = testCopy;
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        home.addFrame(QStringLiteral("Hall"), tv.host()).enabled = testCopy;
        AppModel& model = harness.make(home.settings);
        EXPECT_FALSE(harness.run(model.applySlideshowSettings()));
        EXPECT_TRUE(tv.seen.openings.empty());
        EXPECT_TRUE(harness.logLines().isEmpty());
    }
}

TEST(FramesTest, RefreshingTheFramesChecksEachFrameWithAnAddressInTurn)
{
    struct Row
    {
        const char* name;
        std::function<void(FakeFrameTv& first)> steer;
        bool hangs = false; // the first TV takes the request for its description and says nothing
        FrameService::Link::Kind first;
    };
    const Row rows[] = {
        { "both answer", [](FakeFrameTv&) {}, false, FrameService::Link::Kind::connected },
        { "the first refuses", [](FakeFrameTv& tv) { tv.state.pairing = FakeFrameTv::Pairing::refuse; }, false,
            FrameService::Link::Kind::failed },
        { "the first stops answering", [](FakeFrameTv& tv) { tv.state.httpSilent = true; }, true,
            FrameService::Link::Kind::failed },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        FakeFrameTv& first = harness.addTv("02:00:00:00:00:01");
        FakeFrameTv& second = harness.addTv("02:00:00:00:00:02");
        row.steer(first);
        Household home;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), first.host());
        Screen& den = home.addFrame(QStringLiteral("Den"), second.host());
        den.enabled = false; // refreshed all the same
        const QUuid denID = den.id;
        // Attic has no address, so it is never asked; frames with an address are checked whether
        // on or off.
        home.addFrame(QStringLiteral("Attic"), QString());
        AppModel& model = harness.make(home.settings);

        auto outcome = watch(model.refreshFrames());
        if (row.hangs) {
            // Once the first TV has its description request, 8 s pass and its link ends as failed.
            ASSERT_TRUE(harness.waitFor([&] { return first.seen.httpRequests > 0; }));
            harness.pass(8s);
        }
        harness.finish(outcome);
        EXPECT_EQ(model.frames().at(hall.id)->link().kind, row.first);
        EXPECT_EQ(model.frames().at(denID)->link().kind, FrameService::Link::Kind::connected);
        // The second TV is asked exactly once in every row, so a failure or hang on the first
        // neither stops nor repeats the second's check.
        EXPECT_EQ(second.seen.httpRequests, 1);
    }
}

TEST(FramesTest, APushFindsOutWhenTheFrameHasMoved)
{
    struct Row
    {
        const char* name;
        std::optional<FrameState> recorded;
        QStringList lines;
        bool saved;
    };
    // Two current ids and one pending delete, recorded at another host; the log line counts 3,
    // though MY_F0001 is also filed under glance1 below.
    FrameState twoAndOne;
    twoAndOne.host = QStringLiteral("10.0.0.9");
    twoAndOne.currentSet = { QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") };
    twoAndOne.pendingDelete = { QStringLiteral("MY_F0000") };
    // Another host with no ids in its sets: the record is still replaced, but no line is logged.
    FrameState emptyElsewhere;
    emptyElsewhere.host = QStringLiteral("10.0.0.9");
    const Row rows[] = {
        { "a first push", std::nullopt, {}, true },
        { "moved, with ids recorded", twoAndOne,
            { QStringLiteral("Hall moved from 10.0.0.9; forgetting 3 card id(s) recorded there.") }, true },
        { "moved, with nothing recorded", emptyElsewhere, {}, true },
        { "still there", FrameState {}, {}, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
        AppModel& model = harness.make(home.settings);
        if (row.recorded) {
            DashState state = model.state();
            FrameState recorded = *row.recorded;
            // An empty recorded host becomes the TV's own host, which makes the "still there" row
            // a frame that hasn't moved.
            if (recorded.host.isEmpty())
                recorded.host = tv.host();
            recorded.currentByKind[QStringLiteral("glance1")] = QStringLiteral("MY_F0001");
            state.frames[screenKey(hall.id)] = recorded;
            model.setState(state);
        }
        const DashState before = model.state();

        // The last argument, true, makes a whole-deck push, as upload.wholeDeck shows below.
        const std::vector<CardKind> sent = harness.run(
            model.pushToFrame(hall, tv.host(), { card(CardKind::glance1), card(CardKind::glance2) }, true));

        EXPECT_EQ(sent, (std::vector<CardKind> { CardKind::glance1, CardKind::glance2 }));
        EXPECT_EQ(tv.seen.uploadHeaders.size(), 2u);
        EXPECT_EQ(harness.logLines(), row.lines);
        const FrameState after = model.frameStateRecord(hall.id);
        EXPECT_EQ(after.host, tv.host());
        // A first push or a moved frame saves a fresh record for the new host on disk; a frame
        // that hasn't moved leaves the whole state as it was, its glance1 id included.
        if (row.saved) {
            EXPECT_TRUE(after.currentSet.empty() && after.pendingDelete.empty() && after.currentByKind.empty());
            EXPECT_EQ(harness.stateOnDisk().frameState(hall.id), after);
        } else {
            EXPECT_EQ(model.state(), before);
        }
        // The upload is handed what the push read when it began.
        ASSERT_EQ(harness.updates->uploads.size(), 1u);
        // The upload carries the screen, the whole-deck flag, the pacing and the slideshow minutes
        // read from the model; two cards give 120 + 2 × 90 = 300 s, the length both timers checked
        // below share.
        const FrameUpload& upload = harness.updates->uploads[0];
        EXPECT_EQ(upload.screenID, hall.id);
        EXPECT_TRUE(upload.wholeDeck);
        EXPECT_EQ(upload.pacing, model.pacing());
        EXPECT_EQ(upload.slideshowMinutes, model.settings().slideshowMinutes());
        // 120 s and 90 s per card for the whole push: the service's watchdog and the push's deadline.
        EXPECT_EQ(timersOf(harness, 300s), 2);
    }
}

TEST(FramesTest, AFrameThatRefusesFailsThePushUnchanged)
{
    AppHarness harness;
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
    tv.state.pairing = FakeFrameTv::Pairing::refuse;
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);

    auto outcome = watch(model.pushToFrame(hall, tv.host(), { card(CardKind::today) }, false));
    // The refusal ends the push with FrameError::unauthorized rather than a hang.
    harness.waitFor([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::unauthorized());
    // The new address is recorded all the same.
    EXPECT_EQ(harness.stateOnDisk().frameState(hall.id).host, tv.host());
}

TEST(FramesTest, APushThatOverrunsItsLimitStopsInsteadOfOpeningTheChannelAgain)
{
    AppHarness harness;
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);
    // An upload that rests 100 s between cards, far longer than the pacing would.
    int sentCards = 0;
    // Replaces the upload step: each of up to five cards gets its own 60 s limit and then a 100 s
    // sleep, both tied to the push's cancel token.
    harness.updates->onUpload = [&sentCards](AppModel& m, vantrel::ArtConnection& art,
                                    FrameUpload upload) -> QCoro::Task<std::vector<CardKind>> {
        for (int i = 0; i < 5; ++i) {
            co_await m.uploadCardWithLimit(upload.cards[0].jpeg, art, 60s, upload.cancel);
            ++sentCards;
            co_await sleep(m.clock(), 100s, upload.cancel);
        }
        co_return std::vector<CardKind> {};
    };
    // Only waits of exactly 100 s count as pauses for the harness.
    harness.isPause = [](std::chrono::milliseconds left) { return left == 100s; };

    // One card: 210 s. Cards go up at 0, 100 and 200 s; at 210 s the socket is closed.
    auto outcome = watch(model.pushToFrame(hall, tv.host(), { card(CardKind::today) }, false));
    // After the third card the clock stands at 200 s; passing 10 s more reaches the 210 s
    // deadline.
    ASSERT_TRUE(harness.waitFor([&] { return sentCards == 3; }));
    // Counted here, so any reconnection after the deadline would show below.
    const std::size_t openings = tv.seen.openings.size();
    harness.pass(10s);
    harness.waitFor([&] { return outcome->done; });
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(AppModel::errorText(outcome->error),
        QStringLiteral("the TV stopped answering partway through; Korvel will try again."));
    // Ten more minutes would cover several 100 s sleeps; no fourth card and no new opening show
    // the push stopped outright.
    harness.clock->advance(10min);
    drainEvents(20);
    EXPECT_EQ(sentCards, 3);
    EXPECT_EQ(tv.seen.openings.size(), openings);
}

TEST(FramesTest, ACardUploadHasAWatchdogOfItsOwn)
{
    AppHarness harness;
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
    Household home;
    home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);
    // A connection made directly on the secure port with the harness pins and clock, outside any
    // push, so the upload's own limit is the watchdog under test.
    auto art = std::make_shared<vantrel::ArtConnection>(tv.host(), vantrel::ArtConnection::securePort,
        FrameService::clientName, std::nullopt, vantrel::LinkContext { harness.pins, harness.clock });
    const QByteArray jpeg = card(CardKind::today).jpeg;

    // Sent well within its minute: the watchdog goes with it and closes nothing later.
    const QString first = harness.run(model.uploadCardWithLimit(jpeg, *art, 60s));
    // A non-empty result means the picture went through.
    EXPECT_FALSE(first.isEmpty());
    // Two minutes is past the 60 s limit; the connection staying open shows the watchdog ended
    // with the upload.
    harness.clock->advance(2min);
    EXPECT_TRUE(art->isConnected());

    // The TV takes the picture request and says nothing: a minute later the socket is closed.
    tv.on(QStringLiteral("send_image"), [](const ArtExchange&) {});
    auto hanging = watch(model.uploadCardWithLimit(jpeg, *art, 60s));
    // Waits until the request reaches the TV before passing time, so the 60 s are counted from a
    // request in flight.
    ASSERT_TRUE(harness.waitFor([&] { return tv.seen.requests.back().value("request", "") == "send_image"; }));
    harness.pass(60s);
    harness.waitFor([&] { return hanging->done; });
    ASSERT_TRUE(hanging->done);
    EXPECT_TRUE(hanging->error);
    EXPECT_FALSE(art->isConnected());

    // A push already past its deadline sends nothing.
    CancelToken stopped;
    // A token cancelled beforehand makes the call fail with Cancelled; the request count taken
    // next shows nothing reached the TV.
    stopped.cancel();
    const std::size_t requests = tv.seen.requests.size();
    auto refused = watch(model.uploadCardWithLimit(jpeg, *art, 60s, stopped));
    drainEvents();
    ASSERT_TRUE(refused->done);
    EXPECT_TRUE(refused->errorAs<Cancelled>());
    EXPECT_EQ(tv.seen.requests.size(), requests);
}
