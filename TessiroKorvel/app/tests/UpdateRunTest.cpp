/*
 * Tests of whole update runs against a fake Frame TV. One full update hangs seven cards in deck
 * order with paced uploads, shows the first card, starts the slideshow, and replaces every card on
 * the next run. A parameterised test cuts a push at each of nine steps by a drop, an error or
 * silence, and checks that each of the program's pictures left on the TV stays recorded and that
 * the next push cleans up. Further tests cover cards left in `incoming` by a cut push, the push's
 * time limit, stamping of the last attempt, and drawing cards off the main thread.
 * `FrameHousehold` builds the deck and installs an `UpdateRun` factory before the model is made.
 * Each test's `isPause` picks which waits the harness lets through.
 */
#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/app/tests/AppHarness.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace korvel::testing {
namespace {

using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;

FakeFrameTv::Picture pictureNamed(QString id)
{
    FakeFrameTv::Picture picture;
    picture.contentId = std::move(id);
    return picture;
}

// Cards that cost nothing to draw: the bytes name the kind.
std::optional<RenderedCard> tinyCard(CardKind kind, const DashSnapshot&, const LocalCalendar&)
{
    QImage image(32, 18, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    // The bytes read "jpeg of " plus the kind's raw value, so each uploaded picture's data tells
    // which card it is.
    return RenderedCard { kind, QByteArray("jpeg of ") + kind.rawValueString().toUtf8(), 0.8, image };
}

// The live sources giving what the built-in sample holds, so that real cards show real data.
struct SampleSources
{
    // The events, headlines and weather in this snapshot are what the sources below return.
    DashSnapshot sample;

    struct Calendars final : CalendarEventSource
    {
        std::vector<DashEvent> all;
        // Ignores the time range, ids and filter set, and returns every stored event on each call.
        QCoro::Task<std::vector<DashEvent>> events(Moment, Moment, std::vector<QString>, std::set<QString>) override
        {
            co_return std::vector<DashEvent>(all);
        }
    };
    struct News final : NewsSource
    {
        std::vector<Headline> all;
        QCoro::Task<Result> headlines(std::vector<NewsFeed>, int) override { co_return Result { all, {} }; }
    };
    struct Weather final : WeatherSource
    {
        WeatherReport report_;
        QCoro::Task<WeatherReport> report(WeatherPlace, TempUnit) override { co_return WeatherReport(report_); }
    };

    // Makes new shared sources on each call. `sample.weather` is dereferenced, so the sample must
    // carry a weather report.
    SnapshotSources sources() const
    {
        SnapshotSources made;
        auto calendars = std::make_shared<Calendars>();
        calendars->all = sample.monthEvents;
        made.calendars = calendars;
        auto news = std::make_shared<News>();
        news->all = sample.headlines;
        made.news = news;
        auto weather = std::make_shared<Weather>();
        weather->report_ = *sample.weather;
        made.weather = weather;
        return made;
    }
};

// The waits of reading the slideshow back after setting it.
bool slideshowReadBack(std::chrono::milliseconds left)
{
    // Only these two lengths, 1000 ms and 2500 ms, count as the read-back waits.
    return left == 1000ms || left == 2500ms;
}

std::vector<QString> storeIDs(const FakeFrameTv& tv)
{
    std::vector<QString> ids;
    for (const FakeFrameTv::Picture& picture : tv.state.pictures)
        ids.push_back(picture.contentId);
    return ids;
}

std::set<QString> asSet(const std::vector<QString>& ids)
{
    return { ids.begin(), ids.end() };
}

// A record the program can rely on: the current set is the kind map in kind order, and no id
// stands in two places.
void expectConsistent(const FrameState& frame)
{
    std::vector<QString> byKindOrder;
    for (CardKind kind : CardKind::allCases()) {
        // Kinds absent from the map are skipped, so the expected current set keeps
        // `CardKind::allCases()` order with gaps closed up.
        if (auto it = frame.currentByKind.find(kind.rawValueString()); it != frame.currentByKind.end())
            byKindOrder.push_back(it->second);
    }
    EXPECT_EQ(frame.currentSet, byKindOrder);
    std::vector<QString> all = frame.currentSet;
    all.insert(all.end(), frame.incoming.begin(), frame.incoming.end());
    all.insert(all.end(), frame.pendingDelete.begin(), frame.pendingDelete.end());
    // Duplicates show as a set smaller than the list. For example, an id in both `incoming` and
    // `pendingDelete` gives a set of 3 for a list of 4.
    EXPECT_EQ(asSet(all).size(), all.size()) << "an id is recorded twice";
}

struct FrameHousehold
{
    Household house;
    AppHarness harness;
    FakeFrameTv* tv = nullptr;
    QUuid screenID;

    explicit FrameHousehold(int cards)
    {
        tv = &harness.addTv("02:00:00:fa:4e:10");
        Screen& screen = house.addFrame(QStringLiteral("Hall"), tv->host());
        screenID = screen.id;
        // The deck cycles through these seven starters, so `cards` = 9 would repeat today and
        // week.
        const std::vector<DeckCard::Starter> starters { DeckCard::Starter::today, DeckCard::Starter::week,
            DeckCard::Starter::month, DeckCard::Starter::todo, DeckCard::Starter::weather, DeckCard::Starter::news,
            DeckCard::Starter::everything };
        house.settings.deck.clear();
        for (int i = 0; i < cards; ++i)
            house.settings.deck.push_back(DeckCard::fromStarter(starters[std::size_t(i) % starters.size()]));
        // The slideshow choice that the whole-update test later reads back on the TV as "15".
        house.settings.slideshow = SlideshowChoice::fifteen;
    }

    AppModel& make(SnapshotSources sources = {})
    {
        // `sources` is captured by value, so each `UpdateRun` the harness makes reads the same
        // sources. This must be set before `harness.make`.
        harness.makeRunner = [sources](AppModel& model) { return std::make_unique<UpdateRun>(model, sources); };
        return harness.make(house.settings);
    }

    FrameState record() const { return harness.stateOnDisk().frameState(screenID); }
};

// --- A whole update ---

TEST(UpdateRunTest, WholeUpdateHangsTheCardsPacedShowsTheFirstAndReplacesThemNextTime)
{
    FrameHousehold home(7);
    home.house.settings.calendarIDs = { QStringLiteral("family") };
    NewsFeed feed;
    feed.name = QStringLiteral("Local");
    home.house.settings.newsFeeds = { feed };
    // A place is set so that the sample snapshot carries a weather report for `sources()`.
    home.house.settings.place = WeatherPlace { QStringLiteral("Berlin"), QString(), 52.5, 13.4 };
    SampleSources sample { DashSnapshot::makeSample(home.house.settings, home.harness.now(), home.harness.calendar) };
    FakeFrameTv& tv = *home.tv;
    const QString foreign = tv.addPicture(pictureNamed(QStringLiteral("MY_F9001")));
    AppModel& model = home.make(sample.sources());

    // When each upload and each status request reached the TV, on the injected clock.
    std::vector<std::pair<QString, std::chrono::milliseconds>> requests;
    const auto start = home.harness.clock->now();
    QObject::connect(&tv, &FakeFrameTv::artRequestReceived, &tv, [&](const QString& request) {
        requests.emplace_back(
            request, std::chrono::duration_cast<std::chrono::milliseconds>(home.harness.clock->now() - start));
    });
    // Only the pacing's own pauses are let pass.
    home.harness.isPause = [&](std::chrono::milliseconds left) {
        const QString step = model.pushStep();
        return slideshowReadBack(left) || (step == QStringLiteral("Pausing between cards…") && left == 4s)
            || (step == QStringLiteral("Letting the TV rest between groups…") && left == 12s);
    };

    ASSERT_TRUE(home.harness.run(model.update(QStringLiteral("Update now"))));
    const FrameState first = home.record();
    ASSERT_EQ(first.currentSet.size(), 7u);
    EXPECT_TRUE(first.incoming.empty());
    // The cards arrived in deck order, each as drawn.
    ASSERT_EQ(model.previews().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const FakeFrameTv::Picture* picture = tv.picture(first.currentSet[i]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->data, model.previews()[i].jpeg) << i;
        EXPECT_EQ(first.currentByKind.at(model.previews()[i].kind.rawValueString()), first.currentSet[i]);
    }
    std::vector<qint64> uploadTimes;
    std::vector<qint64> statusTimes;
    for (const auto& [request, at] : requests) {
        if (request == QLatin1String("send_image"))
            uploadTimes.push_back(at.count());
        if (request == QLatin1String("get_artmode_status"))
            statusTimes.push_back(at.count());
    }
    ASSERT_EQ(uploadTimes.size(), 7u);
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < uploadTimes.size(); ++i)
        gaps.push_back(uploadTimes[i] - uploadTimes[i - 1]);
    // Uploads in groups of three: at 0, 4, 8 s, then 20, 24, 28 s after a 12 s rest, then 40 s.
    EXPECT_EQ(gaps, (std::vector<qint64> { 4000, 4000, 12000, 4000, 4000, 12000 }));
    // A status request at the start and after each long rest.
    EXPECT_EQ(statusTimes, (std::vector<qint64> { uploadTimes[0], uploadTimes[3], uploadTimes[6] }));
    // The first new card is on show, the slideshow runs over My Photos.
    EXPECT_EQ(tv.state.currentContentId, first.currentSet.front());
    EXPECT_EQ(tv.state.slideshowValue, QStringLiteral("15"));
    EXPECT_EQ(tv.state.slideshowCategory, QStringLiteral("MY-C0002"));
    EXPECT_TRUE(model.state().screens.at(screenKey(home.screenID)).lastSuccess.has_value());
    EXPECT_TRUE(home.harness.logLines().last().startsWith(QStringLiteral("Push done: Hall: 7 cards at ")));
    EXPECT_TRUE(model.thumbnails().contains(home.screenID));

    ASSERT_TRUE(home.harness.run(model.update(QStringLiteral("Update now"))));
    const FrameState second = home.record();
    ASSERT_EQ(second.currentSet.size(), 7u);
    // No picture of the first set survives the second update.
    for (const QString& old : first.currentSet)
        EXPECT_FALSE(tv.picture(old)) << old.toStdString();
    std::vector<QString> expected = second.currentSet;
    expected.push_back(foreign);
    // Exactly the new cards and the foreign picture remain.
    EXPECT_EQ(asSet(storeIDs(tv)), asSet(expected));
    EXPECT_TRUE(second.pendingDelete.empty());
    EXPECT_EQ(tv.state.currentContentId, second.currentSet.front());
}

// --- A TV that drops out, answers an error or goes silent at every step of a push ---

enum class Fault { drop, error, stall };
// The order must match the `steps` names in `rowName`, which are indexed by the enum's value.
enum class Step { listing, upload1, upload2, added1, added2, select, finishingListing, remove, slideshow };

struct FaultRow
{
    Step step;
    Fault fault;
};

// Names a row from its two tables, for example `Step::remove` with `Fault::stall` gives
// "DeleteStall".
std::string rowName(const ::testing::TestParamInfo<FaultRow>& info)
{
    static const char* steps[]
        = { "Listing", "Upload1", "Upload2", "Added1", "Added2", "Select", "FinishingListing", "Delete", "Slideshow" };
    static const char* faults[] = { "Drop", "Error", "Stall" };
    return std::string(steps[int(info.param.step)]) + faults[int(info.param.fault)];
}

class CutPushTest : public ::testing::TestWithParam<FaultRow>
{
};

TEST_P(CutPushTest, LeavesEveryUploadRecordedAndTheNextPushCleansUp)
{
    const FaultRow row = GetParam();
    FrameHousehold home(2);
    home.harness.renderer = tinyCard;
    FakeFrameTv& tv = *home.tv;
    const QString foreign1 = tv.addPicture(pictureNamed(QStringLiteral("MY_F9001")));
    const QString old1 = tv.addPicture(pictureNamed(QStringLiteral("MY_F9002")));
    const QString foreign2 = tv.addPicture(pictureNamed(QStringLiteral("MY_F9003")));
    const QString old2 = tv.addPicture(pictureNamed(QStringLiteral("MY_F9004")));
    DashState seeded;
    FrameState ours;
    ours.host = tv.host();
    ours.currentSet = { old1, old2 };
    ours.currentByKind = { { QStringLiteral("glance1"), old1 }, { QStringLiteral("glance2"), old2 } };
    seeded.frames[screenKey(home.screenID)] = ours;
    ASSERT_TRUE(seeded.save(SupportFolder::at(home.harness.folder.path())));
    AppModel& model = home.make();
    UploadPacing quick;
    // Zero pacing keeps the cut push fast; only the waits of the faults remain.
    quick.betweenPhotos = quick.betweenGroups = quick.recoveryRest = 0ms;
    model.setPacing(quick);

    // Ids that belong to the program: the two recorded old cards plus each picture the TV reports
    // added during the test.
    std::set<QString> uploaded { old1, old2 };
    QObject::connect(&tv, &FakeFrameTv::pictureAdded, &tv, [&](const QString& id) { uploaded.insert(id); });
    // A silent TV is waited out: the clock jumps once to the time limit the client waits on.
    std::optional<std::chrono::milliseconds> waitedOn;
    ManualClock::TimePoint silentSince;
    // Records the limit and the clock time; `isPause` then lets exactly that wait pass only while
    // the clock has not moved since, so the jump happens once.
    auto fallSilent = [&](std::chrono::milliseconds limit) {
        waitedOn = limit;
        silentSince = home.harness.clock->now();
    };
    home.harness.isPause = [&](std::chrono::milliseconds left) {
        return slideshowReadBack(left) || (waitedOn && left == *waitedOn && home.harness.clock->now() == silentSince);
    };
    // Makes a handler that applies the row's fault. `limit` is the time the stall expects the
    // client to wait on: 15 s for `send_image` and 20 s for the other requests.
    auto onRequest = [&](std::chrono::milliseconds limit) -> vantrel::testing::ArtHandler {
        return [&, limit](const ArtExchange& exchange) {
            switch (row.fault) {
            case Fault::drop:
                exchange.drop();
                return;
            case Fault::error:
                exchange.error(-1);
                return;
            case Fault::stall:
                // The request gets no answer; the handler returns without replying.
                fallSilent(limit);
                return;
            }
        };
    };
    const vantrel::testing::ArtHandler standard = [](const ArtExchange& exchange) { exchange.standard(); };
    // `previous` uploads end normally with an announce, then the next one ends as the fault says.
    // `added1` cuts the first upload and `added2` the second.
    auto onUpload = [&](int previous) {
        const FakeFrameTv::UploadEnd ends[]
            = { FakeFrameTv::UploadEnd::drop, FakeFrameTv::UploadEnd::refuse, FakeFrameTv::UploadEnd::silent };
        for (int i = 0; i < previous; ++i)
            tv.state.uploadEnds.push_back(FakeFrameTv::UploadEnd::announce);
        tv.state.uploadEnds.push_back(ends[int(row.fault)]);
        if (row.fault == Fault::stall) {
            // The upload's own limit closes the socket while "image_added" is awaited.
            QObject::connect(&tv, &FakeFrameTv::pictureAdded, &tv, [&, previous, count = 0](const QString&) mutable {
                if (count++ == previous)
                    fallSilent(60s);
            });
        }
    };
    switch (row.step) {
    case Step::listing:
        tv.onNext(QStringLiteral("get_content_list"), onRequest(20s));
        break;
    case Step::upload1:
        tv.onNext(QStringLiteral("send_image"), onRequest(15s));
        break;
    case Step::upload2:
        // Handlers for the same request queue in order: the first upload goes through, and the
        // second gets the fault.
        tv.onNext(QStringLiteral("send_image"), standard);
        tv.onNext(QStringLiteral("send_image"), onRequest(15s));
        break;
    case Step::added1:
        onUpload(0);
        break;
    case Step::added2:
        onUpload(1);
        break;
    case Step::select:
        tv.onNext(QStringLiteral("select_image"), onRequest(20s));
        break;
    case Step::finishingListing:
        tv.onNext(QStringLiteral("get_content_list"), standard);
        tv.onNext(QStringLiteral("get_content_list"), onRequest(20s));
        break;
    case Step::remove:
        tv.onNext(QStringLiteral("delete_image_list"), onRequest(20s));
        break;
    case Step::slideshow:
        tv.onNext(QStringLiteral("set_slideshow_status"), onRequest(20s));
        break;
    }

    // The outcome of the cut push is not checked; only the records it leaves behind are.
    home.harness.run(model.update(QStringLiteral("Update now")));
    auto checkTv = [&](const char* when) {
        SCOPED_TRACE(when);
        // Reads `state.json` directly, so that a missing or undecodable file is reported as a test
        // failure. An undecodable file leaves `onDisk` at its default.
        QFile file(QDir(home.harness.folder.path()).filePath(QStringLiteral("state.json")));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no state.json";
            return FrameState {};
        }
        DashState onDisk;
        try {
            onDisk = DashState::decode(file.readAll());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "state.json unreadable: " << error.what();
        }
        const FrameState frame = onDisk.frameState(home.screenID);
        expectConsistent(frame);
        std::set<QString> recorded = asSet(frame.currentSet);
        recorded.insert(frame.incoming.begin(), frame.incoming.end());
        recorded.insert(frame.pendingDelete.begin(), frame.pendingDelete.end());
        const std::vector<QString> store = storeIDs(tv);
        for (const QString& id : store) {
            // Only the program's own ids must be recorded; foreign pictures need not be.
            if (uploaded.contains(id)) {
                EXPECT_TRUE(recorded.contains(id)) << id.toStdString() << " is on the TV but not recorded";
            }
        }
        EXPECT_TRUE(asSet(store).contains(foreign1) && asSet(store).contains(foreign2)) << "a foreign picture went";
        return frame;
    };
    checkTv("after the cut push");
    // No push may still be running before the next update starts.
    ASSERT_FALSE(model.pushing());

    EXPECT_TRUE(home.harness.run(model.update(QStringLiteral("Update now"))));
    const FrameState after = checkTv("after the next push");
    EXPECT_EQ(after.currentSet.size(), 2u);
    EXPECT_TRUE(after.incoming.empty());
    EXPECT_TRUE(after.pendingDelete.empty());
    std::vector<QString> expected = after.currentSet;
    expected.push_back(foreign1);
    expected.push_back(foreign2);
    EXPECT_EQ(asSet(storeIDs(tv)), asSet(expected));
}

// Seeds the TV with two foreign pictures and two earlier cards of the program, recorded.
struct SeededFrame : FrameHousehold
{
    QString foreign1;
    QString foreign2;
    QString old1;
    QString old2;

    SeededFrame()
        : FrameHousehold(2)
    {
        harness.renderer = tinyCard;
        foreign1 = tv->addPicture(pictureNamed(QStringLiteral("MY_F9001")));
        old1 = tv->addPicture(pictureNamed(QStringLiteral("MY_F9002")));
        foreign2 = tv->addPicture(pictureNamed(QStringLiteral("MY_F9003")));
        old2 = tv->addPicture(pictureNamed(QStringLiteral("MY_F9004")));
        DashState seeded;
        FrameState ours;
        ours.host = tv->host();
        ours.currentSet = { old1, old2 };
        ours.currentByKind = { { QStringLiteral("glance1"), old1 }, { QStringLiteral("glance2"), old2 } };
        seeded.frames[screenKey(screenID)] = ours;
        // EXPECT inside a constructor: a failed save is reported, and the fixture is still built.
        EXPECT_TRUE(seeded.save(SupportFolder::at(harness.folder.path())));
    }
    // By default, zero pacing, like the cut-push test.
    AppModel& makeQuick(UploadPacing pacing = quickPacing())
    {
        AppModel& model = make();
        model.setPacing(pacing);
        return model;
    }
    static UploadPacing quickPacing()
    {
        UploadPacing quick;
        quick.betweenPhotos = quick.betweenGroups = quick.recoveryRest = 0ms;
        return quick;
    }
    int requests(const char* name) const
    {
        return int(std::count_if(tv->seen.requests.begin(), tv->seen.requests.end(),
            [&](const nlohmann::json& request) { return request.value("request", "") == name; }));
    }
};

TEST(UpdateRunTest, APushThatSendsNothingKeepsWhatACutPushLeftInIncoming)
{
    SeededFrame home;
    AppModel& model = home.makeQuick();
    // The first push loses the TV before its cards are finished: they stay in `incoming`.
    home.tv->onNext(QStringLiteral("get_content_list"), [](const ArtExchange& e) { e.standard(); });
    home.tv->onNext(QStringLiteral("get_content_list"), [](const ArtExchange& e) { e.drop(); });
    EXPECT_FALSE(home.harness.run(model.update(QStringLiteral("Update now"))));
    // In memory: loading the file queues a cut push's uploads for deletion by itself.
    const std::vector<QString> cut = model.frameStateRecord(home.screenID).incoming;
    ASSERT_EQ(cut.size(), 2u);
    // The next one gets no card up: those two must not be forgotten.
    home.tv->onNext(QStringLiteral("send_image"), [](const ArtExchange& e) { e.drop(); });
    EXPECT_FALSE(home.harness.run(model.update(QStringLiteral("Update now"))));
    const FrameState after = model.frameStateRecord(home.screenID);
    // The record in memory and the one on disk must agree after the push that uploads nothing.
    EXPECT_EQ(after, home.record());
    EXPECT_TRUE(after.incoming.empty());
    EXPECT_EQ(asSet(after.pendingDelete), asSet(cut));
    // The third push succeeds and deletes both cut uploads.
    EXPECT_TRUE(home.harness.run(model.update(QStringLiteral("Update now"))));
    for (const QString& id : cut)
        EXPECT_FALSE(home.tv->picture(id)) << id.toStdString();
    EXPECT_TRUE(home.record().pendingDelete.empty());
}

TEST(UpdateRunTest, TheTimeLimitOfAPushStopsTheUploadsThemselves)
{
    SeededFrame home;
    UploadPacing patient = SeededFrame::quickPacing();
    patient.maxRecoveries = 10;
    patient.recoveryRest = 70s; // rests of 70 s, 140 s, 210 s: the 300 s limit falls in the third
    AppModel& model = home.makeQuick(patient);
    // Every upload is answered with an error, so the push keeps resting and retrying.
    home.tv->on(QStringLiteral("send_image"), [](const ArtExchange& e) { e.error(-1); });
    home.harness.isPause = [&](std::chrono::milliseconds left) {
        return model.pushStep() == QStringLiteral("TV needs a moment; retrying…")
            && (left == 70s || left == 140s || (left == 90s && home.harness.clock->hasPending(210s)));
    };

    EXPECT_FALSE(home.harness.run(model.update(QStringLiteral("Update now"))));
    // Three uploads are sent: the first and one after each of the two full rests. The third rest
    // is cut by the limit.
    EXPECT_EQ(home.requests("send_image"), 3);
    const std::size_t seen = home.tv->seen.requests.size();
    // Advancing the clock well past the limit checks that no retry wakes up later.
    home.harness.advance(600s);
    EXPECT_EQ(home.tv->seen.requests.size(), seen) << "the push went on talking to the TV after its time limit";
    // Only the opening listing: a failed push sends no finishing listing.
    EXPECT_EQ(home.requests("get_content_list"), 1);
    EXPECT_TRUE(home.harness.errorLines().last().startsWith(QStringLiteral("Push failed: Hall: ")));
    // The seeded cards stay recorded as current.
    EXPECT_EQ(home.record().currentSet, (std::vector<QString> { home.old1, home.old2 }));
}

TEST(UpdateRunTest, EveryOutcomeStampsTheLastUpdateSoTheTrayIconCanTell)
{
    // The icon reads a problem from the last update's success differing from its attempt.
    const auto iconSaysProblem = [](const DashState& state) { return state.lastSuccess != state.lastAttempt; };
    AppHarness harness;
    harness.renderer = tinyCard;
    harness.makeRunner = [](AppModel& model) { return std::make_unique<UpdateRun>(model, SnapshotSources {}); };
    Household house;
    house.settings.autoPush = false;
    house.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(house.settings);
    DashState before = model.stateCopy();
    // Both stamps are put an hour back, so a new attempt shows as a different time.
    before.lastAttempt = before.lastSuccess = harness.now().plusSeconds(-3600);
    model.setState(before);

    // An Apple TV push that fails after a good one elsewhere.
    harness.appleTV->failures[QStringLiteral("hang")] = QStringLiteral("busy");
    EXPECT_FALSE(harness.run(model.update(QStringLiteral("Update now"))));
    EXPECT_EQ(model.state().lastAttempt, harness.now());
    EXPECT_TRUE(iconSaysProblem(model.state()));
    EXPECT_EQ(harness.stateOnDisk().lastAttempt, harness.now());

    // The next good Apple TV push clears it.
    harness.appleTV->failures.clear();
    harness.advance(60s);
    EXPECT_TRUE(harness.run(model.update(QStringLiteral("Update now"))));
    EXPECT_EQ(model.state().lastAttempt, harness.now());
    EXPECT_FALSE(iconSaysProblem(model.state()));
    EXPECT_FALSE(iconSaysProblem(harness.stateOnDisk()));

    // A run that finds nothing to push: no screen showing a dashboard, then no screen at all.
    for (const bool anyScreen : { true, false }) {
        DashSettings settings = model.settings();
        if (anyScreen)
            settings.screens.front().defaultChannel = house.off.id;
        else
            settings.screens.clear();
        model.setSettings(settings);
        harness.advance(60s);
        EXPECT_FALSE(harness.run(model.update(QStringLiteral("Update now"))));
        // Each no-push case sets its own `lastError` text, while still stamping the attempt
        // without a success.
        EXPECT_EQ(model.state().lastError,
            anyScreen ? QStringLiteral("no screen is showing a dashboard right now")
                      : QStringLiteral("no TV chosen yet (Walls › Frames or Apple TVs)"));
        EXPECT_EQ(model.state().lastAttempt, harness.now());
        EXPECT_TRUE(iconSaysProblem(model.state()));
        EXPECT_EQ(harness.stateOnDisk().lastAttempt, harness.now());
    }
}

TEST(UpdateRunTest, CardsAreDrawnWhileTheMainThreadGoesOn)
{
    SeededFrame home;
    // Each card waits until the main thread has answered it: drawn on the main thread, it
    // would wait in vain and fail to draw.
    std::mutex mutex;
    std::condition_variable answered;
    std::atomic<int> asked { 0 };
    int answers = 0;
    // Each call takes a ticket number and waits up to 10 s for `answers` to reach it. On timeout
    // it returns no card, and the push then cannot record two cards.
    home.harness.renderer = [&](CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar) {
        std::unique_lock lock(mutex);
        const int ask = ++asked;
        if (!answered.wait_for(lock, 10s, [&] { return answers >= ask; }))
            return std::optional<RenderedCard> {};
        return tinyCard(kind, snapshot, calendar);
    };
    AppModel& model = home.makeQuick();
    QTimer mainThread;
    // Each 1 ms tick answers every render asked so far and wakes the waiting threads.
    QObject::connect(&mainThread, &QTimer::timeout, [&] {
        std::lock_guard lock(mutex);
        answers = asked;
        answered.notify_all();
    });
    mainThread.start(1);
    EXPECT_TRUE(home.harness.run(model.update(QStringLiteral("Update now"))));
    EXPECT_EQ(home.record().currentSet.size(), 2u);
}

// Nine steps times three faults gives 27 rows, one test each.
std::vector<FaultRow> allFaultRows()
{
    std::vector<FaultRow> rows;
    for (Step step : { Step::listing, Step::upload1, Step::upload2, Step::added1, Step::added2, Step::select,
             Step::finishingListing, Step::remove, Step::slideshow }) {
        for (Fault fault : { Fault::drop, Fault::error, Fault::stall })
            rows.push_back({ step, fault });
    }
    return rows;
}

// Each instance is named by `rowName`, for example "ListingDrop".
INSTANTIATE_TEST_SUITE_P(EveryStep, CutPushTest, ::testing::ValuesIn(allFaultRows()), rowName);

} // namespace
} // namespace korvel::testing
