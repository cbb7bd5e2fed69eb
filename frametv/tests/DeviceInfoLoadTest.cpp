/*
 * Tests that loading a TV's device description over HTTP from the fake TV yields its name, Frame
 * flag and power state. It also checks that bodies which are not a description fail as a bad
 * response, and that transport failures surface as TransportError kinds. Most tests go through the
 * fixture's load helper, which targets the fake's plain port with an 8 s limit on the fixture's
 * test clock.
 */
#include "frametv/testing/FakeTvFixture.h"

#include "frametv/TVDeviceInfo.h"
#include "frametv/TransportError.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class DeviceInfoLoadTest : public FakeTvFixture
{
protected:
    QCoro::Task<TVDeviceInfo> load() { return TVDeviceInfo::load(tv.host(), 8s, clock, tv.plainPort()); }
};

TEST_F(DeviceInfoLoadTest, ReadsTheFakeTvsDescription)
{
    const TVDeviceInfo info = runTask(load());
    EXPECT_EQ(info.name, "[TV] Fake Frame");
    EXPECT_TRUE(info.isFrame);
    EXPECT_EQ(info.powerState, QStringLiteral("on"));
    // fetch, given the same arguments, must produce a value equal to what load returned, so both
    // entry points read the description the same way.
    EXPECT_EQ(runTask(TVDeviceInfo::fetch(tv.host(), 8s, clock, tv.plainPort())), info);
}

TEST_F(DeviceInfoLoadTest, ReadsAnErrorStatusThatStillDescribesTheTv)
{
    // A 500 status is still accepted when the body carries a device object; the body's shape
    // decides, not the status code.
    tv.state.httpAnswer = std::pair { 500, QByteArray(R"({"device":{"name":"Busy","PowerState":"standby"}})") };
    const TVDeviceInfo info = runTask(load());
    EXPECT_EQ(info.name, "Busy");
    EXPECT_EQ(info.powerState, QStringLiteral("standby"));
}

TEST_F(DeviceInfoLoadTest, RefusesAnswersThatAreNotADescription)
{
    // Four bodies that must all fail the same way: JSON without a device object, HTML on a 404,
    // arrays nested 100000 deep, and 2 MiB of whitespace.
    tv.state.httpAnswer = std::pair { 200, QByteArray(R"({"id":"x"})") };
    EXPECT_EQ(frameError(load()), FrameError::badResponse("device info"));
    tv.state.httpAnswer = std::pair { 404, QByteArray("<html><body>Not here</body></html>") };
    EXPECT_EQ(frameError(load()), FrameError::badResponse("device info"));
    tv.state.httpAnswer = std::pair { 200, QByteArray(100000, '[') + QByteArray(100000, ']') };
    EXPECT_EQ(frameError(load()), FrameError::badResponse("device info"));
    tv.state.httpAnswer = std::pair { 200, QByteArray(2 * 1024 * 1024, ' ') };
    EXPECT_EQ(frameError(load()), FrameError::badResponse("device info"));
}

TEST_F(DeviceInfoLoadTest, BadHostFailsBeforeAnyRequest)
{
    // The host carries a path, so load fails with connectionFailed before the fake sees any HTTP
    // request; no port is passed here.
    EXPECT_EQ(frameError(TVDeviceInfo::load("tv/../admin", 8s, clock)), FrameError::connectionFailed("bad host"));
    EXPECT_EQ(tv.seen.httpRequests, 0);
}

TEST_F(DeviceInfoLoadTest, SilentTvTimesOutAsATransportError)
{
    tv.state.httpSilent = true;
    auto outcome = watch(load());
    // Wait until the request has reached the fake and an 8 s timer is pending, so advancing
    // exactly 8 s fires the load's own time limit rather than some other timer.
    ASSERT_TRUE(runUntil([&] { return tv.seen.httpRequests == 1 && clock->hasPending(8s); }));
    clock->advance(8s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const std::optional<TransportError> error = outcome->errorAs<TransportError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), TransportError::Kind::timedOut);
}

TEST_F(DeviceInfoLoadTest, NothingListeningIsCannotConnect)
{
    try {
        // Nothing listens on port 1 in this test, so the connect is refused; reaching FAIL would
        // mean load returned a value.
        runTask(TVDeviceInfo::load(tv.host(), 8s, clock, 1));
        FAIL() << "loaded";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), TransportError::Kind::cannotConnectToHost);
    }
}

} // namespace
