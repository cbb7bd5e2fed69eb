/*
 * Tests the power sequences against the fake TV. standby holds KEY_POWER and polls until the TV
 * reports standby. wake and wakeIfNeeded send magic packets or power clicks until the TV answers.
 * setMode switches between Art Mode and TV mode and confirms over a fresh connection. run drives a
 * sequence on the test clock, jumping only the pending timers that its isPause predicate accepts,
 * so a sequence's own pauses pass at once while request limits expire only where a test allows it.
 * Each test checks the fake's recorded remote messages, openings, tokens and requests, together
 * with the progress lines collected by recorder.
 */
#include "frametv/FramePower.h"
#include "ClockDriver.h"
#include "UdpReceiver.h"
#include "frametv/testing/FakeTvFixture.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

const QString client = QStringLiteral("Tessiro Korvel");

class FramePowerTest : public FakeTvFixture
{
protected:
    // Points the sequence at the fake's two ports and at this fixture's wake port.
    // broadcastAddresses reads broadcasts each time it is called, so a test may fill the list
    // after building the environment.
    FramePower::Environment environment()
    {
        FramePower::Environment out;
        out.link = LinkContext { pins, clock };
        out.channelPort = tv.securePort();
        out.infoPort = tv.plainPort();
        out.wakePort = wakePort;
        out.broadcastAddresses = [this] { return broadcasts; };
        return out;
    }

    FramePower::Progress recorder()
    {
        // Appends every progress line to lines; tests that loop over rows clear it themselves.
        return [this](const QString& line) { lines << line; };
    }

    // Runs a sequence to its end; `isPause` tells which pending timers the clock may jump over.
    template <typename T>
    std::shared_ptr<korvel::testing::TaskOutcome<T>> run(
        QCoro::Task<T> task, std::function<bool(std::chrono::milliseconds)> isPause = upToOneSecond)
    {
        // The outcome is returned even when runThroughPauses reports a failure, so the caller's
        // own checks on it still run and explain what went wrong.
        auto outcome = watch(std::move(task));
        EXPECT_TRUE(runThroughPauses(outcome, *clock, isPause));
        return outcome;
    }

    // Collects, in order, the Cmd of every recorded remote message whose DataOfCmd is KEY_POWER,
    // skipping other keys. A message without params counts as an empty object, and a missing Cmd
    // as an empty string.
    QStringList powerKeys() const
    {
        QStringList commands;
        for (const json& message : tv.seen.remoteMessages) {
            const json params = message.value("params", json::object());
            if (params.value("DataOfCmd", "") == "KEY_POWER")
                commands << QString::fromStdString(params.value("Cmd", ""));
        }
        return commands;
    }

    static QStringList oneHold()
    {
        // One hold as the fake records it: 24 Press messages followed by one Release.
        QStringList keys(24, QStringLiteral("Press"));
        keys << QStringLiteral("Release");
        return keys;
    }

    // Sets the TV's power state when its remote channel receives `command` for KEY_POWER.
    void onPowerKey(const QString& command, std::function<void()> react)
    {
        // Each call adds one more connection to the fake's signal, so a test that reuses the
        // fixture must disconnect earlier handlers first, or both reactions run.
        QObject::connect(&tv, &FakeFrameTv::remoteMessageReceived, &tv, [this, command, react] {
            const json params = tv.seen.remoteMessages.back().value("params", json::object());
            if (params.value("DataOfCmd", "") == "KEY_POWER" && params.value("Cmd", "") == command.toStdString())
                react();
        });
    }

    QStringList lines;
    QStringList broadcasts;
    quint16 wakePort = 9;
};

QByteArray magicFor(const char* hex)
{
    // Builds a Wake-on-LAN magic packet: six 0xFF bytes followed by sixteen copies of the six-byte
    // address given as hex, 102 bytes in all.
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += QByteArray::fromHex(hex);
    return packet;
}

std::string describe(const std::exception_ptr& error)
{
    try {
        // Turns a stored exception into text for a failure message. A FrameError gives its
        // description and any other std::exception gives its what(); other exception types are not
        // caught here.
        std::rethrow_exception(error);
    } catch (const FrameError& e) {
        return e.description().toStdString();
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

TEST_F(FramePowerTest, StandbyHoldsThePowerKeyUntilTheTVSaysStandby)
{
    // The fake reports standby only once it receives the Release, so the sequence must finish one
    // full hold before a poll can see standby.
    onPowerKey(QStringLiteral("Release"), [this] { tv.state.device["PowerState"] = "standby"; });
    auto outcome = run(FramePower::standby(tv.host(), std::nullopt, client, recorder(), environment()));
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    // With no token passed in, standby returns the token the fake issued at connect, for the
    // caller to keep.
    EXPECT_EQ(*outcome->value, tv.seen.issuedTokens.front());
    EXPECT_EQ(powerKeys(), oneHold());
    EXPECT_EQ(lines,
        (QStringList { "connecting to the remote channel as \"Tessiro Korvel\"", "the TV issued a new token",
            "holding KEY_POWER for 3.5s", "standby 1.0s after release" }));
}

TEST_F(FramePowerTest, StandbySendsNothingToATVThatIsNotOn)
{
    // "Standby" checks that the state is compared without regard to case, and the progress line
    // shows it lower-cased. Every state here ends before any channel opens, and the given token
    // comes back unchanged.
    for (const char* state : { "standby", "off", "Standby" }) {
        SCOPED_TRACE(state);
        lines.clear();
        tv.state.device["PowerState"] = state;
        auto outcome = run(FramePower::standby(tv.host(), QStringLiteral("kept"), client, recorder(), environment()));
        ASSERT_FALSE(outcome->error);
        EXPECT_EQ(*outcome->value, QStringLiteral("kept"));
        EXPECT_EQ(lines,
            QStringList { QStringLiteral("already %1; nothing sent").arg(QString::fromLatin1(state).toLower()) });
        EXPECT_TRUE(tv.seen.openings.empty());
    }
}

TEST_F(FramePowerTest, StandbyTreatsAMissingPowerStateAsOn)
{
    // With no PowerState field at all, standby proceeds just as it does for "on".
    tv.state.device.erase("PowerState");
    onPowerKey(QStringLiteral("Release"), [this] { tv.state.device["PowerState"] = "standby"; });
    auto outcome = run(FramePower::standby(tv.host(), std::nullopt, client, recorder(), environment()));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(powerKeys(), oneHold());
}

TEST_F(FramePowerTest, StandbyEndsAfterThreeUnansweredPolls)
{
    // After the hold the fake stops answering HTTP, so every poll runs to its time limit.
    onPowerKey(QStringLiteral("Release"), [this] { tv.state.httpSilent = true; });
    // Each poll waits its 1 s pause and then its whole 2 s limit.
    auto outcome = run(FramePower::standby(tv.host(), std::nullopt, client, recorder(), environment()),
        [](std::chrono::milliseconds left) { return left <= 2s; });
    ASSERT_FALSE(outcome->error);
    // Three polls of a 1 s pause plus a 2 s limit each add up to 9.0 s after release, and the
    // sequence then returns without an error.
    EXPECT_EQ(lines.last(), QStringLiteral("not answering 9.0s after release"));
    EXPECT_EQ(powerKeys(), oneHold());
}

TEST_F(FramePowerTest, StandbyHoldsTwiceAtMostAndThenGivesUp)
{
    // "off" is neither on nor standby: it keeps the sequence polling just as "on" does.
    for (const char* stuck : { "on", "off" }) {
        SCOPED_TRACE(stuck);
        // The fixture is reused across rows, so recorded messages, lines and the previous row's
        // onPowerKey handler are cleared first; otherwise both reactions would fire on the
        // Release.
        tv.seen.remoteMessages.clear();
        lines.clear();
        tv.state.device["PowerState"] = "on";
        QObject::disconnect(&tv, &FakeFrameTv::remoteMessageReceived, &tv, nullptr);
        onPowerKey(QStringLiteral("Release"), [this, stuck] { tv.state.device["PowerState"] = stuck; });
        auto outcome = run(FramePower::standby(tv.host(), std::nullopt, client, recorder(), environment()));
        ASSERT_TRUE(outcome->error);
        // Both stuck states end in the same time-out, after exactly two holds and one retry line
        // between them.
        EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("the Frame to turn off (it still reports on)"));
        EXPECT_EQ(powerKeys(), oneHold() + oneHold());
        EXPECT_EQ(lines.count(QStringLiteral("still on; holding KEY_POWER again")), 1);
    }
}

TEST_F(FramePowerTest, WakeIfNeededLeavesATVThatIsOnAlone)
{
    // The TV is already on, so wakeIfNeeded returns the token it was given and opens no channel.
    auto outcome = run(FramePower::wakeIfNeeded(tv.host(), QStringLiteral("02:00:00:fa:4e:01"), client,
        QStringLiteral("kept"), 30s, recorder(), environment()));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, QStringLiteral("kept"));
    EXPECT_EQ(lines, QStringList { "already on" });
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(FramePowerTest, WakeIfNeededWithoutAnAddressSendsNoPacket)
{
    // Binding port 0 gives the receiver a free port, and pointing wakePort at it means any packet
    // the sequence sent would be seen here.
    UdpReceiver receiver(tv.host(), 0);
    ASSERT_TRUE(receiver.bound);
    wakePort = receiver.port();
    // The TV is silent and no MAC address is given, so the 5 s limit runs out with no packet sent
    // and no progress line written.
    tv.state.httpSilent = true;
    auto outcome
        = run(FramePower::wakeIfNeeded(tv.host(), std::nullopt, client, std::nullopt, 5s, recorder(), environment()),
            [](std::chrono::milliseconds left) { return left <= 2s; });
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("the Frame to wake (still not answering)"));
    EXPECT_TRUE(receiver.packets().isEmpty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(FramePowerTest, WakeIfNeededClicksAStandbyTVAtMostEveryTenSeconds)
{
    UdpReceiver receiver(tv.host(), 0);
    ASSERT_TRUE(receiver.bound);
    wakePort = receiver.port();
    // Reporting standby means HTTP still answers, so wakeIfNeeded clicks the power key instead of
    // sending packets.
    tv.state.device["PowerState"] = "standby";
    // This TV hears the key but stays in standby.
    onPowerKey(QStringLiteral("Click"), [this] { tv.state.device["PowerState"] = "standby"; });
    // With clicks at least 10 s apart, a 25 s limit leaves room for three of them before the
    // time-out.
    auto outcome = run(FramePower::wakeIfNeeded(
        tv.host(), QStringLiteral("02:00:00:fa:4e:01"), client, std::nullopt, 25s, recorder(), environment()));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("the Frame to wake (still standby)"));
    EXPECT_EQ(powerKeys(), (QStringList { "Click", "Click", "Click" }));
    EXPECT_EQ(lines.count(QStringLiteral("standby: pressed KEY_POWER")), 3);
    // Since the TV answered over HTTP, no magic packet was sent.
    EXPECT_TRUE(receiver.packets().isEmpty());
    // The token the TV issued at the first click is presented at the later ones.
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    ASSERT_EQ(tv.seen.openings.size(), 3u);
    // The first opening carries no token; the second and third present the one the fake issued at
    // the first.
    EXPECT_EQ(tv.seen.openings[1].token, tv.seen.issuedTokens.front());
    EXPECT_EQ(tv.seen.openings[2].token, tv.seen.issuedTokens.front());
}

TEST_F(FramePowerTest, WakeSendsMagicPacketsUntilTheTVAnswersThenTurnsOnArtMode)
{
    UdpReceiver atTv(tv.host(), 0);
    ASSERT_TRUE(atTv.bound);
    wakePort = atTv.port();
    UdpReceiver atBroadcast(QStringLiteral("127.0.0.1"), wakePort);
    ASSERT_TRUE(atBroadcast.bound);
    broadcasts = { QStringLiteral("127.0.0.1") };

    // The TV's network is asleep: it answers nothing useful until the third packet.
    tv.state.httpAnswer = std::pair(503, QByteArray("asleep"));
    std::vector<std::chrono::milliseconds> sentAt;
    const auto start = clock->now();
    // The receiver reports its running packet count; at the third packet the fake starts answering
    // normally again.
    atTv.onPacket = [&](int count) {
        if (count == 3)
            tv.state.httpAnswer.reset();
    };
    auto outcome = run(FramePower::wake(
        tv.host(), QStringLiteral("02-00-00-FA-4E-01"), client, 30s, std::nullopt,
        [&](const QString& line) {
            lines << line;
            // Records when each Wake-on-LAN line is written, relative to start; the checks below
            // expect 0, 3 s and 6 s, one round every 3 s.
            if (line.startsWith(u"not answering: Wake-on-LAN"))
                sentAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start));
        },
        environment()));
    ASSERT_FALSE(outcome->error) << describe(outcome->error);

    const QList<QByteArray> atTvPackets = atTv.packets();
    ASSERT_GE(atTvPackets.size(), 3);
    for (const QByteArray& packet : atTvPackets)
        EXPECT_EQ(packet, magicFor("020000FA4E01"));
    // Each round sends to the TV's own address and to every broadcast address, so both receivers
    // get the same count; "2 address(es)" is the TV plus the one broadcast entry.
    EXPECT_EQ(atBroadcast.packets().size(), atTvPackets.size());
    ASSERT_GE(sentAt.size(), 3u);
    EXPECT_EQ(sentAt[0], 0ms);
    EXPECT_EQ(sentAt[1], 3s);
    EXPECT_EQ(sentAt[2], 6s);
    EXPECT_TRUE(lines.contains(QStringLiteral("not answering: Wake-on-LAN sent to 2 address(es)")));

    // On, then Art Mode checked over a connection of its own, whose token is the one to keep.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(u"on after ")) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Art Mode is on"));
    ASSERT_FALSE(tv.seen.issuedTokens.isEmpty());
    // The kept token is the last one the fake issued, from the connection that checked Art Mode.
    EXPECT_EQ(*outcome->value, tv.seen.issuedTokens.last());
}

TEST_F(FramePowerTest, WakeRefusesAMalformedAddressBeforeSendingAnything)
{
    auto outcome = run(FramePower::wake(
        tv.host(), QStringLiteral("02:00:00:fa:4e"), client, 30s, std::nullopt, recorder(), environment()));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::unsupported("\"02:00:00:fa:4e\" is not a MAC address"));
    EXPECT_EQ(tv.seen.httpRequests, 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(FramePowerTest, SetModeBelievesOnlyAFreshConnection)
{
    struct Row
    {
        bool wanted;
        bool tvArtMode;
        QStringList lines;
        std::size_t connections;
    };
    // When the TV already shows the wanted mode, one connection suffices; otherwise one connection
    // switches and a fresh one confirms, with exactly one set_artmode_status request sent.
    const Row rows[] = {
        { true, true, { "Art Mode is on" }, 1 },
        { false, false, { "TV mode is on" }, 1 },
        { true, false, { "TV mode; turning Art Mode on", "Art Mode is on" }, 2 },
        { false, true, { "Art Mode; switching to TV mode", "TV mode is on" }, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines.join(" / ").toStdString());
        lines.clear();
        // Openings and requests are cleared for each row, but issuedTokens is kept, so later rows
        // present the token issued during the first row.
        tv.seen.openings.clear();
        tv.seen.requests.clear();
        tv.state.artMode = row.tvArtMode;
        auto outcome = run(FramePower::setMode(row.wanted, tv.host(), client, tv.seen.issuedTokens.value(0), 30s,
                               recorder(), environment()),
            [](std::chrono::milliseconds left) { return left == 2s; });
        ASSERT_FALSE(outcome->error);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(tv.seen.openings.size(), row.connections);
        EXPECT_EQ(tv.state.artMode, row.wanted);
        int sets = 0;
        for (const json& request : tv.seen.requests)
            sets += request.value("request", "") == "set_artmode_status";
        EXPECT_EQ(sets, row.connections - 1);
    }
}

TEST_F(FramePowerTest, SetModeGivesUpAtItsLimit)
{
    // A 0 s limit times out before any channel opens.
    auto immediate = run(FramePower::setMode(true, tv.host(), client, std::nullopt, 0s, recorder(), environment()));
    EXPECT_EQ(immediate->errorAs<FrameError>(), FrameError::timeout("Art Mode to come on"));
    EXPECT_TRUE(tv.seen.openings.empty());

    // A TV that never takes the switch: the last refusal is what the caller hears.
    tv.state.artMode = true;
    // The fake refuses every set_artmode_status with error -7, so attempts repeat until the 5 s
    // limit; the caller gets the TV's refusal rather than a time-out.
    tv.on(QStringLiteral("set_artmode_status"), [](const ArtExchange& exchange) { exchange.error(-7); });
    auto refused = run(FramePower::setMode(false, tv.host(), client, std::nullopt, 5s, recorder(), environment()),
        [](std::chrono::milliseconds left) { return left == 2s; });
    EXPECT_EQ(refused->errorAs<FrameError>(), FrameError::tvError("set_artmode_status", -7));
    EXPECT_TRUE(lines.contains(QStringLiteral("art channel not ready (`set_artmode_status` failed with error -7)")));
}

// A TV that keeps a client waiting by sending one event it may skip every few seconds: every
// connect and power sequence still ends within its overall limit, with the time-out of the step
// it was in.
TEST_F(FramePowerTest, EveryWaitOnADrippingTVEndsWithinItsOverallLimit)
{
    using Task = std::function<QCoro::Task<>()>;
    // run builds the task for the row, limit is the longest it may take on the test clock (1 s of
    // slack is allowed on top), and error is the failure it must end with.
    struct Row
    {
        const char* name;
        FakeFrameTv::Pairing pairing;
        const char* powerState;
        std::chrono::milliseconds dripEvery;
        Task run;
        std::chrono::milliseconds limit;
        FrameError error;
    };
    const LinkContext link { pins, clock };
    const FrameError connectTimeout = FrameError::channelTimeout("ms.channel.connect");
    const FrameError stillOn = FrameError::timeout("the Frame to turn off (it still reports on)");
    // Pairing::ignore leaves every client waiting to be let in, so the connect rows end with the
    // ms.channel.connect time-out. With accept, standby gets through its connect and the events
    // come during the hold, ending with the still-on time-out.
    const Row rows[] = {
        { "art channel connect", FakeFrameTv::Pairing::ignore, "on", 3s,
            [&]() -> QCoro::Task<> {
                ArtConnection art(tv.host(), tv.securePort(), client, std::nullopt, link);
                co_await art.connect();
            },
            80s, connectTimeout },
        { "remote channel connect", FakeFrameTv::Pairing::ignore, "on", 3s,
            [&]() -> QCoro::Task<> {
                RemoteControl remote(tv.host(), tv.securePort(), client, std::nullopt, 60s, link);
                co_await remote.connect();
            },
            60s, connectTimeout },
        { "wake: the power-key click's connect", FakeFrameTv::Pairing::ignore, "standby", 3s,
            [&]() -> QCoro::Task<> {
                co_await FramePower::wake(
                    tv.host(), QStringLiteral("02:00:00:fa:4e:01"), client, 30s, std::nullopt, {}, environment());
            },
            45300ms, connectTimeout },
        { "standby: the connect before the hold", FakeFrameTv::Pairing::ignore, "on", 3s,
            [&]() -> QCoro::Task<> {
                co_await FramePower::standby(tv.host(), std::nullopt, client, {}, environment());
            },
            162600ms, connectTimeout },
        { "standby: an event every 59 s", FakeFrameTv::Pairing::ignore, "on", 59s,
            [&]() -> QCoro::Task<> {
                co_await FramePower::standby(tv.host(), std::nullopt, client, {}, environment());
            },
            162600ms, connectTimeout },
        { "standby: events during the hold", FakeFrameTv::Pairing::accept, "on", 3s,
            [&]() -> QCoro::Task<> {
                co_await FramePower::standby(tv.host(), std::nullopt, client, {}, environment());
            },
            162600ms, stillOn },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tv.state.pairing = row.pairing;
        tv.state.device["PowerState"] = row.powerState;
        const auto start = clock->now();
        auto outcome = watch(row.run());
        // Counts test-clock time since the last event, so events fall every dripEvery whatever
        // timers the client sets.
        auto sinceDrip = 0ms;
        // The clock moves on while the client pauses or waits on a channel the TV has not let it
        // into; anything else (a request in flight) is left to its answer.
        auto mayAdvance = [&] {
            // The clock may advance only when the nearest pending timer is at most 1 s away, or
            // when some client is waiting on a channel the fake has not opened.
            const auto pending = clock->pending();
            return !pending.empty() && (pending.front() <= 1s || tv.waitingClients() > 0);
        };
        // Capped at 20 minutes of test-clock time, so a run that never ends fails instead of
        // hanging the test.
        while (!outcome->done && clock->now() - start < 20min) {
            ASSERT_TRUE(runUntil([&] { return outcome->done || mayAdvance(); }));
            if (outcome->done)
                break;
            // Steps to the next timer or the next event, whichever is sooner; for example, a timer
            // 5 s away with an event due in 2 s gives a 2 s step.
            const auto step = std::min(clock->pending().front(), row.dripEvery - sinceDrip);
            clock->advance(step);
            sinceDrip += step;
            if (sinceDrip >= row.dripEvery) {
                sinceDrip = 0ms;
                // The count taken before the event lets the loop wait until the woken client has
                // scheduled its next wait.
                const long before = clock->scheduledCount();
                // A client still waiting to be let in reads the event and waits again.
                if (tv.drip() > 0) {
                    ASSERT_TRUE(runUntil([&] { return outcome->done || clock->scheduledCount() > before; }));
                }
            }
        }
        ASSERT_TRUE(outcome->done) << "still waiting after 20 minutes";
        EXPECT_LE(clock->now() - start, row.limit + 1s);
        EXPECT_EQ(outcome->errorAs<FrameError>(), row.error);
        // Closes every fake connection so the next row starts with no leftover client.
        tv.dropConnections();
    }
}
