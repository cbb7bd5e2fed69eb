#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/app/tests/AppHarness.h"

#include <set>

namespace korvel::testing {
namespace {

using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;

// Only the content id is set; every other field of the picture keeps its default.
FakeFrameTv::Picture pictureNamed(QString id)
{
    FakeFrameTv::Picture picture;
    picture.contentId = std::move(id);
    return picture;
}

// Returns the ids of the `index`-th `delete_image_list` request the TV saw, counting from zero in
// request order, or an empty list when fewer were sent. For example, index 1 skips the first
// delete request and reads the second.
QStringList deleteRequestIDs(const FakeFrameTv& tv, std::size_t index)
{
    std::size_t seen = 0;
    for (const nlohmann::json& request : tv.seen.requests) {
        if (request.value("request", "") != "delete_image_list")
            continue;
        // The post-increment compares before counting, so index 0 matches the first delete request
        // met.
        if (seen++ != index)
            continue;
        QStringList ids;
        for (const nlohmann::json& entry : request["content_id_list"])
            ids << QString::fromStdString(entry.value("content_id", ""));
        return ids;
    }
    return {};
}

// A request without a "request" field reads as "", so it matches no non-empty name.
int requestCount(const FakeFrameTv& tv, const char* name)
{
    return int(std::count_if(tv.seen.requests.begin(), tv.seen.requests.end(),
        [&](const nlohmann::json& request) { return request.value("request", "") == name; }));
}

// A set, so the checks ignore the order of the store.
std::set<QString> storeIDs(const FakeFrameTv& tv)
{
    std::set<QString> ids;
    for (const FakeFrameTv::Picture& picture : tv.state.pictures)
        ids.insert(picture.contentId);
    return ids;
}

// One Frame screen "Hall" whose TV holds a foreign picture and whatever the test adds.
struct Hall
{
    Household house;
    AppHarness harness;
    // Points to the fake TV the harness added in the constructor.
    FakeFrameTv* tv = nullptr;
    QUuid screenID;
    // Id of a picture put on the TV at construction and never placed in any record, so every
    // take-down must leave it.
    QString foreign;

    Hall()
    {
        // The TV is added before the frame because the frame needs the TV's host.
        tv = &harness.addTv("02:00:00:fa:4e:20");
        screenID = house.addFrame(QStringLiteral("Hall"), tv->host()).id;
        foreign = tv->addPicture(pictureNamed(QStringLiteral("MY_F8000")));
    }
    QString add(const char* id) { return tv->addPicture(pictureNamed(QString::fromLatin1(id))); }
    // Saves a `DashState` holding this frame record and screen state to the support folder before
    // `harness.make`, so the model starts from it. The host is overwritten with the TV's host
    // whatever `recorded` held, so the record matches the screen.
    AppModel& make(const FrameState& recorded, std::optional<QString> todoSignature = std::nullopt)
    {
        DashState seeded;
        FrameState frame = recorded;
        frame.host = tv->host();
        seeded.frames[screenKey(screenID)] = frame;
        ScreenState screen;
        screen.todoSignature = todoSignature;
        seeded.screens[screenKey(screenID)] = screen;
        // EXPECT rather than ASSERT: a failed save is reported, but the model is still made.
        EXPECT_TRUE(seeded.save(SupportFolder::at(harness.folder.path())));
        return harness.make(house.settings);
    }
    // Reads the record from the file on disk, not from the model's memory, so the checks see what
    // was saved.
    FrameState record() const { return harness.stateOnDisk().frameState(screenID); }
};

TEST(TakeDownTest, DeletesEachRecordedCardOnceAndEmptiesTheRecord)
{
    Hall hall;
    const QString a = hall.add("MY_F8001");
    const QString b = hall.add("MY_F8002");
    const QString c = hall.add("MY_F8003");
    FrameState recorded;
    recorded.currentSet = { a, b };
    recorded.currentByKind = { { QStringLiteral("glance1"), a }, { QStringLiteral("glance2"), b } };
    recorded.incoming = { c };
    // Recorded ids are a, b (current), c (incoming), and a again plus MY_F8009 (pending delete).
    recorded.pendingDelete = { a, QStringLiteral("MY_F8009") }; // a repeat, and one the TV no longer has
    AppModel& model = hall.make(recorded, QStringLiteral("3|x"));

    EXPECT_TRUE(hall.harness.run(model.takeCardsDownFromFrame(hall.screenID)));
    // The single request holds a, b and c once each; MY_F8009 is left out because the TV no longer
    // has it.
    EXPECT_EQ(deleteRequestIDs(*hall.tv, 0), (QStringList { a, b, c }));
    EXPECT_EQ(requestCount(*hall.tv, "delete_image_list"), 1);
    EXPECT_EQ(storeIDs(*hall.tv), std::set<QString> { hall.foreign });
    FrameState emptied;
    emptied.host = hall.tv->host();
    // A fully emptied record equals a default `FrameState` that keeps only the host.
    EXPECT_EQ(hall.record(), emptied);
    EXPECT_FALSE(hall.harness.stateOnDisk().screens.at(screenKey(hall.screenID)).todoSignature.has_value());
    // The count of 4 covers every distinct recorded id, including MY_F8009, which was never sent.
    EXPECT_EQ(hall.harness.logLines().last(), QStringLiteral("Removed Korvel's cards from Hall (4 id(s))."));
}

TEST(TakeDownTest, KeepsSurvivorsForTheNextPushAndReportsThem)
{
    Hall hall;
    const QString a = hall.add("MY_F8001");
    const QString b = hall.add("MY_F8002");
    FrameState recorded;
    recorded.currentSet = { a, b, QStringLiteral("MY_F8003") };
    AppModel& model = hall.make(recorded);
    // The TV takes the request but keeps `b`, and says nothing useful.
    hall.tv->onNext(QStringLiteral("delete_image_list"), [&](const ArtExchange& exchange) {
        // Only `a` is removed from the store, then the request is answered with an error.
        std::erase_if(hall.tv->state.pictures, [&](const FakeFrameTv::Picture& p) { return p.contentId == a; });
        exchange.error(-1);
    });

    EXPECT_FALSE(hall.harness.run(model.takeCardsDownFromFrame(hall.screenID)));
    EXPECT_EQ(deleteRequestIDs(*hall.tv, 0), (QStringList { a, b }));
    // Only `b`, which the TV still holds, carries over. MY_F8003 was never on the TV, and it is
    // neither sent nor kept.
    EXPECT_EQ(hall.record().pendingDelete, std::vector<QString> { b });
    EXPECT_TRUE(hall.record().currentSet.empty());
    EXPECT_EQ(hall.harness.errorLines().last(), QStringLiteral("1 card(s) didn't delete from Hall; will retry."));
}

TEST(TakeDownTest, LeavesTheTvAloneWithNothingRecordedInATestCopyOrWhenTheTvFails)
{
    struct Row
    {
        const char* name;
        bool recorded;
        bool testCopy;
        bool tvFails;
        bool result;
        const char* line;
    };
    // Each row gives the expected result of the take-down and the start of its last log line;
    // "listing refused" checks only the prefix because the TV's error text follows.
    const Row rows[] = {
        { "nothing recorded", false, false, false, true, "No Korvel cards on Hall." },
        { "test copy", true, true, false, false,
            "Couldn't remove cards from Hall: sandbox copy: the Frame is off limits, and no Apple TV is chosen" },
        { "listing refused", true, false, true, false, "Couldn't remove cards from Hall: " },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Hall hall;
        hall.harness.testCopy = row.testCopy;
        FrameState recorded;
        if (row.recorded)
            recorded.currentSet = { hall.add("MY_F8001") };
        if (row.tvFails)
            hall.tv->onNext(QStringLiteral("get_content_list"), [](const ArtExchange& e) { e.error(-7); });
        AppModel& model = hall.make(recorded);
        // Captured after the model is made, so it is the record as loaded, which must come back
        // unchanged.
        const FrameState before = hall.record();
        EXPECT_EQ(hall.harness.run(model.takeCardsDownFromFrame(hall.screenID)), row.result);
        EXPECT_TRUE(hall.harness.logLines().last().startsWith(QString::fromUtf8(row.line)))
            << hall.harness.logLines().last().toStdString();
        EXPECT_EQ(hall.record(), before);
        EXPECT_EQ(requestCount(*hall.tv, "delete_image_list"), 0);
        // When the listing is refused, that listing request itself was sent, so only the other
        // rows expect no requests at all.
        if (!row.tvFails) {
            EXPECT_TRUE(hall.tv->seen.requests.empty());
        }
    }
}

TEST(TakeDownTest, EverywhereGoesOnPastAFailedFrame)
{
    Hall hall;
    FakeFrameTv& second = hall.harness.addTv("02:00:00:fa:4e:21");
    const QUuid secondID = hall.house.addFrame(QStringLiteral("Den"), second.host()).id;
    const QString card = second.addPicture(pictureNamed(QStringLiteral("MY_F8101")));
    // Hall's listing connection is dropped, so Hall fails while Den must still be taken down.
    hall.tv->onNext(QStringLiteral("get_content_list"), [](const ArtExchange& e) { e.drop(); });
    FrameState recorded;
    recorded.currentSet = { hall.add("MY_F8001") };
    // The state is seeded by hand rather than with `make`, which writes only Hall's record.
    DashState seeded;
    recorded.host = hall.tv->host();
    seeded.frames[screenKey(hall.screenID)] = recorded;
    FrameState den;
    den.host = second.host();
    den.currentSet = { card };
    seeded.frames[screenKey(secondID)] = den;
    ASSERT_TRUE(seeded.save(SupportFolder::at(hall.harness.folder.path())));
    AppModel& model = hall.harness.make(hall.house.settings);

    EXPECT_FALSE(hall.harness.run(model.takeCardsDownEverywhere()));
    EXPECT_FALSE(second.picture(card));
    EXPECT_TRUE(hall.harness.stateOnDisk().frameState(secondID).currentSet.empty());
    // Hall's failed take-down leaves its record as seeded.
    EXPECT_EQ(hall.record().currentSet, recorded.currentSet);
}

// --- Clear My Photos ---

TEST(ClearMyPhotosTest, PlansWithAndWithoutTheCurrentCards)
{
    Hall hall;
    const QString current = hall.add("MY_F8001");
    const QString replaced = hall.add("MY_F8002");
    FrameState recorded;
    recorded.currentSet = { current };
    recorded.currentByKind = { { QStringLiteral("glance1"), current } };
    recorded.pendingDelete = { replaced };
    AppModel& model = hall.make(recorded);

    auto ids = [](const std::vector<vantrel::ArtItem>& items) {
        QStringList list;
        for (const vantrel::ArtItem& item : items)
            list << item.contentId;
        return list;
    };
    // With `true` the current cards are kept: `current` stays, and the foreign picture and the
    // replaced one are planned for deletion.
    const AppModel::ClearPlan keeping = hall.harness.run(model.planClearMyPhotos(hall.screenID, true));
    EXPECT_EQ(ids(keeping.keeping), QStringList { current });
    const QStringList toDelete = ids(keeping.toDelete);
    // Compared as sets, because the test does not fix the order of the plan.
    EXPECT_EQ(QSet<QString>(toDelete.begin(), toDelete.end()), (QSet<QString> { hall.foreign, replaced }));
    const AppModel::ClearPlan everything = hall.harness.run(model.planClearMyPhotos(hall.screenID, false));
    EXPECT_TRUE(everything.keeping.empty());
    // Without keeping: current, replaced and foreign, the three pictures in My Photos.
    EXPECT_EQ(everything.toDelete.size(), 3u);
    EXPECT_EQ(model.frameService(hall.screenID).myPhotos().size(), 3u);

    // Keeping the cards: afterwards My Photos holds exactly them.
    const QStringList deleted = hall.harness.run(model.runClearPlan(hall.screenID, ids(keeping.toDelete), false));
    EXPECT_EQ(deleted, ids(keeping.toDelete));
    EXPECT_EQ(storeIDs(*hall.tv), std::set<QString> { current });
    // The deleted `replaced` is dropped from `pendingDelete`, and the kept card stays current.
    EXPECT_TRUE(hall.record().pendingDelete.empty());
    EXPECT_EQ(hall.record().currentSet, std::vector<QString> { current });
    EXPECT_EQ(hall.harness.logLines().last(), QStringLiteral("Clear My Photos on Hall: 2 of 2 deleted"));
}

TEST(ClearMyPhotosTest, DeletesInBatchesOfTenWithRestsAndForgetsWhatWent)
{
    Hall hall;
    QStringList all { hall.foreign };
    // i runs 1 to 24, adding MY_F8101 to MY_F8124; with the foreign picture that makes 25 ids.
    for (int i = 1; i < 25; ++i)
        all << hall.add(qPrintable(QStringLiteral("MY_F%1").arg(8100 + i)));
    FrameState recorded;
    recorded.currentSet = { all[3] };
    recorded.currentByKind = { { QStringLiteral("glance1"), all[3] } };
    AppModel& model = hall.make(recorded);
    // One picture the TV will not let go.
    hall.tv->onNext(QStringLiteral("delete_image_list"), [&](const ArtExchange& exchange) {
        const QString kept = all[0];
        const auto keep = std::find_if(hall.tv->state.pictures.begin(), hall.tv->state.pictures.end(),
            [&](const FakeFrameTv::Picture& p) { return p.contentId == kept; });
        // Copied before `standard()` deletes it from the store, then put back afterwards, so
        // all[0] survives the first batch.
        const FakeFrameTv::Picture saved = *keep;
        exchange.standard();
        hall.tv->state.pictures.insert(hall.tv->state.pictures.begin(), saved);
    });
    std::vector<std::pair<QString, qint64>> deletes;
    const auto start = hall.harness.clock->now();
    QObject::connect(hall.tv, &FakeFrameTv::artRequestReceived, hall.tv, [&](const QString& request) {
        if (request == QLatin1String("delete_image_list"))
            deletes.emplace_back(request,
                std::chrono::duration_cast<std::chrono::milliseconds>(hall.harness.clock->now() - start).count());
    });
    // Only waits of exactly 1500 ms are treated as pauses in this run.
    hall.harness.isPause = [](std::chrono::milliseconds left) { return left == 1500ms; };
    std::vector<std::pair<int, int>> progress;

    const QStringList deleted = hall.harness.run(model.runClearPlanWithProgress(
        hall.screenID, all, false, [&](int done, int total) { progress.emplace_back(done, total); }));
    // 25 ids give batches of 10, 10 and 5.
    EXPECT_EQ(deleteRequestIDs(*hall.tv, 0), all.mid(0, 10));
    EXPECT_EQ(deleteRequestIDs(*hall.tv, 1), all.mid(10, 10));
    EXPECT_EQ(deleteRequestIDs(*hall.tv, 2), all.mid(20, 5));
    ASSERT_EQ(deletes.size(), 3u);
    // The rests between batches are measured on the injected clock: 1500 ms each.
    EXPECT_EQ(deletes[1].second - deletes[0].second, 1500);
    EXPECT_EQ(deletes[2].second - deletes[1].second, 1500);
    // Progress is reported after each batch with the running total of ids sent, out of 25.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 10, 25 }, { 20, 25 }, { 25, 25 } }));
    EXPECT_EQ(deleted, all.mid(1));
    EXPECT_EQ(storeIDs(*hall.tv), std::set<QString> { all[0] });
    // all[3] was the current card and it went, so both the current set and the kind map are
    // cleared.
    EXPECT_TRUE(hall.record().currentSet.empty());
    EXPECT_TRUE(hall.record().currentByKind.empty());
    EXPECT_EQ(hall.harness.errorLines().last(), QStringLiteral("Clear My Photos on Hall: 24 of 25 deleted"));
}

TEST(ClearMyPhotosTest, ADryRunAndATestCopyDeleteNothing)
{
    // Dry run: no test copy and dry-run flag true. Test copy: dry-run flag false, so the test copy
    // alone must stop the deletion.
    for (bool testCopy : { false, true }) {
        SCOPED_TRACE(testCopy ? "test copy" : "dry run");
        Hall hall;
        hall.harness.testCopy = testCopy;
        const QString a = hall.add("MY_F8001");
        AppModel& model = hall.make(FrameState {});
        std::vector<std::pair<int, int>> progress;
        const QStringList deleted = hall.harness.run(
            model.runClearPlanWithProgress(hall.screenID, { hall.foreign, a, QStringLiteral("MY_F8002") }, !testCopy,
                [&](int done, int total) { progress.emplace_back(done, total); }));
        EXPECT_TRUE(deleted.isEmpty());
        EXPECT_TRUE(hall.tv->seen.requests.empty());
        // The foreign picture and `a`; MY_F8002 was never on the TV.
        EXPECT_EQ(storeIDs(*hall.tv).size(), 2u);
        if (testCopy) {
            EXPECT_TRUE(progress.empty());
        } else {
            // The dry run reports all three ids at once, as 3 of 3, while the test copy reports no
            // progress.
            EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 3, 3 } }));
            EXPECT_EQ(hall.harness.logLines().last(),
                QStringLiteral(
                    "Clear My Photos on Hall (dry run): would delete 3 item(s): MY_F8000, MY_F8001, MY_F8002"));
        }
    }
}

} // namespace
} // namespace korvel::testing
