/*
 * Drives an ArtConnection against the fake TV from FakeTvFixture to check the slideshow calls. One
 * call reads the TV's setting. The other sends set_slideshow_status, rests for one second on the
 * fixture's clock, then reads the setting back to confirm it. The tests move the fake clock with
 * expire, run the event loop with runUntil, and inspect what the fake TV received through
 * requestsNamed and tv.seen. tv.state holds what the fake TV reports, and tv.on and tv.onNext
 * replace its answers.
 */
#include "frametv/testing/FakeTvFixture.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class SlideshowTest : public FakeTvFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before connection() is asked for the ArtConnection each test
        // uses.
        FakeTvFixture::SetUp();
        art = connection();
    }

    std::unique_ptr<ArtConnection> art;
};

TEST_F(SlideshowTest, ReadsTheTvsSetting)
{
    tv.state.slideshowValue = "15";
    tv.state.slideshowType = "shuffleslideshow";
    // A shuffleslideshow type reads back as shuffle true; the category is whatever the fake TV's
    // state already holds.
    EXPECT_EQ(runTask(art->slideshowStatus()), (SlideshowStatus { 15, true, "MY-C0002" }));
}

TEST_F(SlideshowTest, SetsAndReadsBackAfterOneSecond)
{
    auto outcome = watch(art->setSlideshow(60, false, ArtCategory::favorites));
    // Passes the one-second rest so that the read-back is sent.
    expire(1000ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, (SlideshowStatus { 60, false, "MY-C0004" }));
    const json set = requestsNamed("set_slideshow_status").front();
    EXPECT_EQ(set["value"], "60");
    EXPECT_EQ(set["type"], "slideshow");
    EXPECT_EQ(set["category_id"], "MY-C0004");
    EXPECT_EQ(set["id"], set["request_id"]);
    // The setter's own answer came first and was passed over by the read-back.
    EXPECT_EQ(requestsNamed("get_slideshow_status").size(), 1u);
}

TEST_F(SlideshowTest, OffMatchesWhateverTypeAndCategoryTheTvReports)
{
    tv.state.slideshowValue = "15";
    tv.on("set_slideshow_status", [this](const ArtExchange& exchange) {
        tv.state.slideshowValue = "off";
        tv.state.slideshowType = "shuffleslideshow";
        tv.state.slideshowCategory = "MY-C0008";
        exchange.answer(json::object());
    });
    // No minutes means off. The TV here answers with another type and category, and the call still
    // succeeds, so only the off value is compared.
    auto outcome = watch(art->setSlideshow(std::nullopt, false, ArtCategory::myPhotos));
    expire(1000ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(outcome->value->minutes, std::nullopt);
    EXPECT_EQ(requestsNamed("set_slideshow_status").front()["value"], "off");
}

TEST_F(SlideshowTest, IntervalsOutsideTheOfferedListSendNothing)
{
    // 5 is not among the intervals the TV offers, so the call fails before sending anything and
    // without opening the connection.
    const FrameError error = frameError(art->setSlideshow(5, false, ArtCategory::myPhotos));
    EXPECT_EQ(error, FrameError::unsupported("a 5-minute slideshow (the TV offers [3, 15, 60, 720, 1440, 10080])"));
    EXPECT_TRUE(tv.seen.requests.empty());
    EXPECT_FALSE(art->isConnected());
}

TEST_F(SlideshowTest, TvThatKeepsAnotherSettingFailsAfterTwoReadBacks)
{
    struct Row
    {
        const char* name;
        QString value;
        QString type;
    };
    // A different interval, or the right one shuffled when order was asked for.
    for (const Row& row :
        { Row { "other minutes", "15", "slideshow" }, Row { "shuffled", "60", "shuffleslideshow" } }) {
        SCOPED_TRACE(row.name);
        // slideshowSticks false makes the fake TV keep its own setting after a set. The state is
        // reset on each pass because both passes share one fixture.
        tv.state.slideshowSticks = false;
        tv.state.slideshowValue = row.value;
        tv.state.slideshowType = row.type;
        tv.state.slideshowCategory = "MY-C0002";
        // Counted before the call, since an earlier pass already made reads on this fixture.
        const std::size_t reads = requestsNamed("get_slideshow_status").size();
        auto outcome = watch(art->setSlideshow(60, false, ArtCategory::myPhotos));
        // The first read-back follows the one-second rest. The second comes 2.5 s later, after the
        // first showed the wrong setting, and then the call fails with no TV error code.
        expire(1000ms);
        expire(2500ms);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::tvError("set_slideshow_status", std::nullopt));
        EXPECT_EQ(requestsNamed("get_slideshow_status").size(), reads + 2);
    }
}

TEST_F(SlideshowTest, FailedReadBackEndsAtOnce)
{
    // Only the next read answers with error -1; the call fails on it instead of trying a second
    // read-back.
    tv.onNext("get_slideshow_status", [](const ArtExchange& exchange) { exchange.error(-1); });
    auto outcome = watch(art->setSlideshow(15, true, ArtCategory::myPhotos));
    expire(1000ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::tvError("get_slideshow_status", -1));
    EXPECT_EQ(requestsNamed("get_slideshow_status").size(), 1u);
}

TEST_F(SlideshowTest, ClosingDuringTheRestEndsItWithoutReopening)
{
    auto outcome = watch(art->setSlideshow(60, false, ArtCategory::myPhotos));
    // Waits until the one-second rest is pending on the fake clock, so the close lands during the
    // rest.
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(1000ms); }));
    art->close();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const std::optional<FrameError> error = outcome->errorAs<FrameError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FrameError::interrupted("Operation canceled"));
    // Lets queued events run so that any reopening would show in the counts below.
    drainEvents(20);
    EXPECT_FALSE(art->isConnected());
    EXPECT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_TRUE(requestsNamed("get_slideshow_status").empty());
}

} // namespace
