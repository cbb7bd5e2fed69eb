/*
 * Drives RemoteControl against the fake TV over its remote-control channel. The fixture builds
 * channels with remote() and reads the key commands the TV received with keyCommands(). The tests
 * cover pairing and token reuse, the plain port, events skipped before the connect event, and
 * connects that fail. They also cover key and text messages, timed holds with repeats and
 * cancelling, sending without a connection, and waiting for a named event. Waits run on the fake
 * clock, so tests wait until a timer is pending before expiring or advancing it.
 */
#include "frametv/RemoteControl.h"
#include "ClockDriver.h"
#include "frametv/testing/FakeTvFixture.h"
#include "platform/AsyncErrors.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class RemoteControlTest : public FakeTvFixture
{
protected:
    // Builds a channel to the fake TV's host, by default on the secure port with no token and a 10
    // s connect limit, sharing the fixture's pins and clock.
    std::unique_ptr<RemoteControl> remote(std::optional<QString> token = {}, int port = RemoteControl::securePort,
        std::chrono::milliseconds connectLimit = 10s)
    {
        return std::make_unique<RemoteControl>(tv.host(), port, QStringLiteral("Tessiro Korvel"), std::move(token),
            connectLimit, LinkContext { pins, clock });
    }

    // The "Cmd" of every key event the TV received, in order.
    QStringList keyCommands(const QString& key) const
    {
        QStringList commands;
        for (const json& message : tv.seen.remoteMessages) {
            // Messages without params are read as an empty object, so they never match.
            const json params = message.value("params", json::object());
            if (params.value("DataOfCmd", "") == key.toStdString())
                commands << QString::fromStdString(params.value("Cmd", ""));
        }
        return commands;
    }
};

TEST_F(RemoteControlTest, PairsOnceAndKeepsTheIssuedToken)
{
    auto first = remote();
    runTask(first->connect());
    // Connecting without a token makes the TV issue one, and the channel keeps it as its token.
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_TRUE(first->issuedToken());
    EXPECT_EQ(first->token(), tv.seen.issuedTokens.front());
    ASSERT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_EQ(tv.seen.openings[0].path, "/api/v2/channels/samsung.remote.control");
    EXPECT_EQ(tv.seen.openings[0].name, "Tessiro Korvel");
    EXPECT_TRUE(tv.seen.openings[0].secure);
    EXPECT_EQ(tv.seen.openings[0].token, std::nullopt);

    // With the kept token the TV asks nothing and hands out nothing new.
    auto second = remote(first->token());
    runTask(second->connect());
    EXPECT_EQ(tv.seen.openings.back().token, first->token());
    EXPECT_FALSE(second->issuedToken());
    EXPECT_EQ(second->token(), first->token());
    EXPECT_EQ(tv.seen.issuedTokens.size(), 1);

    // An already open channel is not opened again.
    runTask(second->connect());
    // Two openings in all: the first channel's and the second's first connect.
    EXPECT_EQ(tv.seen.openings.size(), 2u);
}

TEST_F(RemoteControlTest, PlainPortNeverSendsTheToken)
{
    // On the plain port the given token is neither sent nor replaced.
    auto plain = remote(QStringLiteral("1234"), tv.plainPort());
    runTask(plain->connect());
    EXPECT_FALSE(tv.seen.openings.back().secure);
    EXPECT_EQ(tv.seen.openings.back().token, std::nullopt);
    EXPECT_FALSE(plain->issuedToken());
    EXPECT_EQ(plain->token(), QStringLiteral("1234"));
}

TEST_F(RemoteControlTest, SkipsNoiseBeforeTheConnectEvent)
{
    // Each of these events arrives before ms.channel.connect and is skipped rather than failing
    // the connect.
    for (const char* event : { "ed.edenTV.update", "ms.voiceApp.hide", "ms.channel.clientConnect",
             "ms.channel.clientDisconnect", "ed.apps.launch" })
        tv.state.framesBeforeConnect.push_back({ { "event", event } });
    auto channel = remote();
    runTask(channel->connect());
    EXPECT_TRUE(channel->isConnected());
}

TEST_F(RemoteControlTest, FailedConnectsCloseTheChannel)
{
    struct Row
    {
        const char* name;
        FakeFrameTv::Pairing pairing;
        std::vector<json> before;
        std::optional<std::chrono::milliseconds> expire;
        FrameError error;
    };
    // A refusal gives unauthorized, and an unknown event gives connectionFailed quoting the frame.
    // Silence times out with a hint to accept the prompt, unless an event was skipped first.
    const std::vector<Row> rows = {
        { "refused", FakeFrameTv::Pairing::refuse, {}, std::nullopt, FrameError::unauthorized() },
        { "unexpected event", FakeFrameTv::Pairing::accept, { { { "event", "ms.error" } } }, std::nullopt,
            FrameError::connectionFailed(R"(unexpected event ms.error: {"event":"ms.error"})") },
        { "nobody answers the prompt", FakeFrameTv::Pairing::ignore, {}, 10s,
            FrameError::channelTimeout("ms.channel.connect (accept the prompt on the TV)") },
        { "silence after a skipped event", FakeFrameTv::Pairing::ignore, { { { "event", "ed.apps.launch" } } }, 10s,
            FrameError::channelTimeout("ms.channel.connect") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tv.state.pairing = row.pairing;
        tv.state.framesBeforeConnect = row.before;
        auto channel = remote();
        const long timers = clock->scheduledCount();
        auto outcome = watch(channel->connect());
        if (row.expire) {
            // Waits until the timers scheduled since the connect began number one more than the
            // frames sent first (two for the row with one skipped event), so the expiry hits the
            // wait that is armed.
            ASSERT_TRUE(runUntil([&] { return clock->scheduledCount() == timers + long(row.before.size()) + 1; }));
            expire(*row.expire);
        }
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->errorAs<FrameError>(), row.error);
        EXPECT_FALSE(channel->isConnected());
    }
}

TEST_F(RemoteControlTest, KeyEventsCarryTheActionAndTextualOption)
{
    auto channel = remote();
    // click connects on demand; the three sends share the single opening checked below.
    runTask(channel->click(QStringLiteral("KEY_ENTER")));
    runTask(channel->send(QStringLiteral("KEY_UP"), RemoteControl::KeyAction::press));
    runTask(channel->send(QStringLiteral("KEY_UP"), RemoteControl::KeyAction::release));
    ASSERT_TRUE(runUntil([&] { return tv.seen.remoteMessages.size() == 3; }));
    // Option is sent as the text "false", not a JSON boolean.
    EXPECT_EQ(tv.seen.remoteMessages[0], json::parse(R"({"method":"ms.remote.control","params":{"Cmd":"Click",
              "DataOfCmd":"KEY_ENTER","Option":"false","TypeOfRemote":"SendRemoteKey"}})"));
    EXPECT_EQ(keyCommands(QStringLiteral("KEY_UP")), (QStringList { "Press", "Release" }));
    EXPECT_EQ(tv.seen.openings.size(), 1u);
}

TEST_F(RemoteControlTest, TypesTextAsBase64AndEndsTheInput)
{
    auto channel = remote();
    // Text goes as base64 of its UTF-8 bytes; passing true adds a SendInputEnd message after it,
    // and false does not.
    runTask(channel->typeText(QStringLiteral("Küche 1"), true));
    runTask(channel->typeText(QStringLiteral("more"), false));
    ASSERT_TRUE(runUntil([&] { return tv.seen.remoteMessages.size() == 3; }));
    EXPECT_EQ(tv.seen.remoteMessages[0]["params"],
        (json { { "Cmd", QStringLiteral("Küche 1").toUtf8().toBase64().toStdString() }, { "DataOfCmd", "base64" },
            { "TypeOfRemote", "SendInputString" } }));
    EXPECT_EQ(tv.seen.remoteMessages[1]["params"], (json { { "TypeOfRemote", "SendInputEnd" } }));
    EXPECT_EQ(tv.seen.remoteMessages[2]["params"]["TypeOfRemote"], "SendInputString");
}

TEST_F(RemoteControlTest, HoldRepeatsThePressUntilTheTimeIsUp)
{
    auto channel = remote();
    runTask(channel->connect());
    auto outcome = watch(channel->hold(QStringLiteral("KEY_POWER"), 3500ms, 150ms));
    ASSERT_TRUE(runThroughPauses(outcome, *clock, upToOneSecond));
    ASSERT_FALSE(outcome->error);
    ASSERT_TRUE(runUntil([&] { return keyCommands(QStringLiteral("KEY_POWER")).size() == 25; }));
    // One press at the start and one after each 0.15 s that ends before 3.5 s: 1 + 23, then the release.
    QStringList expected(24, QStringLiteral("Press"));
    expected << QStringLiteral("Release");
    EXPECT_EQ(keyCommands(QStringLiteral("KEY_POWER")), expected);
}

TEST_F(RemoteControlTest, HoldWithoutRepeatsPressesOnce)
{
    // Neither a missing repeat nor a repeat of 0 ms gives repeated presses.
    for (std::optional<std::chrono::milliseconds> repeat :
        { std::optional<std::chrono::milliseconds>(), std::optional(0ms) }) {
        tv.seen.remoteMessages.clear();
        auto channel = remote();
        auto outcome = watch(channel->hold(QStringLiteral("KEY_MUTE"), 3500ms, repeat));
        // Advances only after the 3.5 s hold is armed and the press has been sent.
        ASSERT_TRUE(runUntil([&] { return clock->hasPending(3500ms) && !tv.seen.remoteMessages.empty(); }));
        EXPECT_EQ(keyCommands(QStringLiteral("KEY_MUTE")), QStringList { "Press" });
        clock->advance(3500ms);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        ASSERT_TRUE(runUntil([&] { return tv.seen.remoteMessages.size() == 2; }));
        EXPECT_EQ(keyCommands(QStringLiteral("KEY_MUTE")), (QStringList { "Press", "Release" }));
    }
}

TEST_F(RemoteControlTest, CancelledHoldStillReleasesTheKey)
{
    korvel::CancelToken cancel;
    auto channel = remote();
    auto outcome = watch(channel->hold(QStringLiteral("KEY_POWER"), 3500ms, 150ms, cancel));
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(150ms); }));
    // Cancels during the first 150 ms wait; the hold ends with Cancelled and still sends the
    // release.
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<korvel::Cancelled>().has_value());
    ASSERT_TRUE(runUntil([&] { return tv.seen.remoteMessages.size() == 2; }));
    EXPECT_EQ(keyCommands(QStringLiteral("KEY_POWER")), (QStringList { "Press", "Release" }));
}

TEST_F(RemoteControlTest, SendingOnAClosedChannelDoesNotReconnect)
{
    auto channel = remote();
    // Without a prior connect the send fails at once and opens nothing.
    EXPECT_EQ(frameError(channel->sendText(json { { "method", "x" } })), FrameError::notConnected());
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(RemoteControlTest, AwaitsANamedEvent)
{
    auto channel = remote();
    runTask(channel->connect());
    // A 0 ms wait times out with the event's name but leaves the channel open.
    EXPECT_EQ(
        frameError(channel->awaitEvent(QStringLiteral("ed.apps.launch"), 0ms)), FrameError::timeout("ed.apps.launch"));
    EXPECT_TRUE(channel->isConnected());

    auto outcome = watch(channel->awaitEvent(QStringLiteral("ed.apps.launch"), 5s));
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(5s); }));
    // The clientConnect event is skipped; only ed.apps.launch ends the wait, and its frame is
    // returned whole.
    tv.sendToRemoteClients({ { "event", "ms.channel.clientConnect" } });
    tv.sendToRemoteClients({ { "event", "ed.apps.launch" }, { "data", "ok" } });
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ((*outcome->value)["data"], "ok");

    // A silent TV ends the wait by the receive's own limit, and the channel closes.
    auto silent = watch(channel->awaitEvent(QStringLiteral("ed.apps.launch"), 5s));
    expire(5s);
    ASSERT_TRUE(runUntil([&] { return silent->done; }));
    EXPECT_TRUE(silent->errorAs<FrameError>().has_value());
    EXPECT_FALSE(channel->isConnected());
}

TEST_F(RemoteControlTest, KeyActionsReadFromTheirWireNames)
{
    // Wire names are matched case-sensitively, so "press" is not a key action.
    EXPECT_EQ(RemoteControl::keyAction(QStringLiteral("Press")), RemoteControl::KeyAction::press);
    EXPECT_EQ(RemoteControl::keyAction(QStringLiteral("press")), std::nullopt);
    EXPECT_EQ(RemoteControl::rawValue(RemoteControl::KeyAction::release), QStringLiteral("Release"));
}

} // namespace
