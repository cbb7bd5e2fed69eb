/*
 * Drives a Frame's power and Art Mode over the network. It reads the power state from device info,
 * presses or holds KEY_POWER through a `RemoteControl`, sends Wake-on-LAN packets, and switches
 * Art Mode through an `ArtConnection`. Each sequence polls, acts and pauses in a loop on the
 * environment's clock, and every step's limit is cut by a `Deadline` sized as the sum of those
 * limits. Tokens are threaded through: each call takes a token and returns the one its last
 * connection held. `wakeIfNeeded` and `setMode` keep retriable failures and rethrow the last one
 * only when time runs out.
 */
#include "FramePower.h"

#include "frametv/ArtConnection.h"
#include "frametv/FrameError.h"
#include "frametv/TransportError.h"
#include "platform/Async.h"
#include "platform/Attempt.h"
#include "platform/Deadline.h"

#include <memory>

namespace vantrel::FramePower {

using namespace std::chrono_literals;
using Clock = korvel::Clock;

namespace {

constexpr auto firstInfoLimit = 5s;
constexpr auto pollLimit = 2s;
constexpr auto pollPause = 1s;
constexpr auto standbyWindow = 12s;
// Within a standby window, three failed polls in a row are taken as the TV having gone off; a poll
// that answers resets the count.
constexpr int missesCountingAsOff = 3;
constexpr auto holdTime = 3500ms;
constexpr auto repeatEvery = 150ms;
constexpr auto settlePause = 300ms;
constexpr auto standbyConnectLimit = 60s;
constexpr auto wakeConnectLimit = 10s;
constexpr auto clickSpacing = 10s;
constexpr auto wakeSpacing = 3s;
constexpr auto artAttemptWatchdog = 10s;
constexpr auto artAttemptPause = 2s;
// With these values, `holdPowerLimit` is 63.8 s, `standbyLimit` 5 + 2 × 78.8 = 162.6 s,
// `wakeOverrun` 15.3 s and `artModeOverrun` 12 s.
constexpr auto artModeLimit = 30s;

// Each sequence's overall limit, the sum of its steps' limits: no wait inside it, however
// often the TV sends something, runs past it.
// One press of the power key: the connect, the hold and the settle pause.
constexpr auto holdPowerLimit = standbyConnectLimit + holdTime + settlePause;
// The first check, then two holds each followed by its window (whose last poll may start
// just before the window ends).
constexpr auto standbyLimit = firstInfoLimit + 2 * (holdPowerLimit + standbyWindow + pollPause + pollLimit);
// Past the caller's limit: one last round of the loop (a poll, a click and its settle
// pause, the pause and the poll that finds the limit passed).
constexpr auto wakeOverrun = pollLimit + wakeConnectLimit + settlePause + pollPause + pollLimit;
// Past the caller's limit: an attempt started just before it, with its watchdog and pause.
constexpr auto artModeOverrun = artAttemptWatchdog + artAttemptPause;
const QString powerKey = QStringLiteral("KEY_POWER");

// A null `Progress` is allowed and silences all lines.
void report(const Progress& progress, const QString& line)
{
    if (progress)
        progress(line);
}

// Seconds with one decimal, as the progress lines show them.
QString seconds(Clock::TimePoint::duration elapsed)
{
    return QString::asprintf("%.1f", std::chrono::duration<double>(elapsed).count());
}

// Recovers display text from a stored error by rethrowing it. `FrameError` and `TransportError`
// give their own text; any other `std::exception` gives `what()` read as UTF-8.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FrameError& frameError) {
        return frameError.description();
    } catch (const TransportError& transport) {
        return transport.text();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    }
}

// Device info with no power state is taken as "on".
QString stateOf(const TVDeviceInfo& info)
{
    return info.powerState.value_or(QStringLiteral("on"));
}

QCoro::Task<TVDeviceInfo> deviceInfo(
    const QString& host, std::chrono::milliseconds limit, const Environment& environment)
{
    return TVDeviceInfo::load(host, limit, environment.link.clock, environment.infoPort);
}

// The 0.3 s pauses after a key let the TV take it; nothing cancels them.
QCoro::Task<> settle(std::shared_ptr<Clock> clock)
{
    co_await korvel::sleep(std::move(clock), settlePause);
}

// The TV's power state, or none when it does not answer as a TV: a poll that fails only counts.
QCoro::Task<std::optional<QString>> pollState(QString host, std::chrono::milliseconds limit, Environment environment)
{
    korvel::Outcome<TVDeviceInfo> polled = co_await korvel::attempt(deviceInfo(host, limit, environment));
    // Only `FrameError` and `TransportError` are turned into a miss; any other error propagates
    // from the poll.
    polled.rethrowUnless<FrameError, TransportError>();
    if (!polled.value)
        co_return std::nullopt;
    co_return stateOf(*polled.value);
}

} // namespace

QCoro::Task<QString> powerState(QString host, std::chrono::milliseconds limit, Environment environment)
{
    const TVDeviceInfo info = co_await deviceInfo(host, limit, environment);
    co_return stateOf(info);
}

QCoro::Task<std::optional<QString>> holdPowerBefore(QString host, std::optional<QString> token, QString clientName,
    Progress progress, Environment environment, korvel::Deadline deadline)
{
    // The connect may take 60 s, but never past the caller's deadline.
    RemoteControl remote(
        host, environment.channelPort, clientName, token, deadline.bound(standbyConnectLimit), environment.link);
    report(progress, QStringLiteral("connecting to the remote channel as \"%1\"").arg(clientName));
    co_await remote.connect(); // a failed connect closes the channel
    if (remote.issuedToken())
        report(progress, QStringLiteral("the TV issued a new token"));
    report(progress, QStringLiteral("holding KEY_POWER for 3.5s"));
    korvel::Outcome<void> held
        = co_await korvel::attempt(remote.hold(powerKey, holdTime, repeatEvery, environment.cancel));
    // On a failed hold, the channel is closed first and then `take()` surfaces the stored failure,
    // so the settle pause and token read are skipped.
    if (held.failed()) {
        remote.close();
        held.take();
    }
    co_await settle(environment.link.clock);
    // The token is read before `close()`, so a token the TV issued during this connection is
    // returned.
    const std::optional<QString> kept = remote.token();
    remote.close();
    co_return kept;
}

QCoro::Task<std::optional<QString>> holdPower(
    QString host, std::optional<QString> token, QString clientName, Progress progress, Environment environment)
{
    const korvel::Deadline deadline(environment.link.clock, holdPowerLimit);
    co_return co_await holdPowerBefore(std::move(host), std::move(token), std::move(clientName), std::move(progress),
        std::move(environment), deadline);
}

// "standby", or any other state that is not "on", returns the given token with nothing sent.
// Otherwise there is one hold and a 12 s window of polls a second apart; "standby" or three misses
// in a row end it. If the window ends still on, there is a second hold and a fresh window, and
// after that a timeout.
QCoro::Task<std::optional<QString>> standby(
    QString host, std::optional<QString> token, QString clientName, Progress progress, Environment environment)
{
    const auto clock = environment.link.clock;
    const korvel::Deadline deadline(clock, standbyLimit);
    const TVDeviceInfo first = co_await deviceInfo(host, firstInfoLimit, environment);
    const QString state = stateOf(first);
    if (state != QLatin1String("on")) {
        report(progress, QStringLiteral("already %1; nothing sent").arg(state));
        co_return token;
    }

    std::optional<QString> current = co_await holdPowerBefore(host, token, clientName, progress, environment, deadline);
    int holds = 1;
    auto windowStart = clock->now();
    int misses = 0;
    for (;;) {
        // Both holds and all polls share one deadline of 162.6 s, checked on every round.
        if (deadline.passed())
            throw FrameError::timeout(QStringLiteral("the Frame to turn off (it still reports on)"));
        if (clock->now() - windowStart < standbyWindow) {
            // Each pause is cut by the deadline and can be ended by `environment.cancel`.
            co_await korvel::sleep(clock, deadline.bound(pollPause), environment.cancel);
            const std::optional<QString> polled = co_await pollState(host, deadline.bound(pollLimit), environment);
            const QString t = seconds(clock->now() - windowStart);
            if (!polled) {
                if (++misses >= missesCountingAsOff) {
                    report(progress, QStringLiteral("not answering %1s after release").arg(t));
                    co_return current;
                }
            } else if (*polled == QLatin1String("standby")) {
                report(progress, QStringLiteral("standby %1s after release").arg(t));
                co_return current;
            } else {
                misses = 0;
            }
        } else if (holds == 1) {
            report(progress, QStringLiteral("still on; holding KEY_POWER again"));
            current = co_await holdPowerBefore(host, current, clientName, progress, environment, deadline);
            holds = 2;
            windowStart = clock->now();
            misses = 0;
        } else {
            throw FrameError::timeout(QStringLiteral("the Frame to turn off (it still reports on)"));
        }
    }
}

QCoro::Task<std::optional<QString>> wakeIfNeeded(QString host, std::optional<QString> mac, QString clientName,
    std::optional<QString> token, std::chrono::milliseconds limit, Progress progress, Environment environment)
{
    const auto clock = environment.link.clock;
    // Without a MAC address no packet exists, so only a TV in standby can be woken, by a click.
    const std::optional<QByteArray> packet = mac ? std::optional(WakeOnLAN::magicPacket(*mac)) : std::nullopt;
    const auto start = clock->now();
    const korvel::Deadline deadline(clock, limit + wakeOverrun);
    std::optional<Clock::TimePoint> lastSend;
    std::optional<Clock::TimePoint> lastClick;
    std::exception_ptr recorded;
    std::optional<QString> current = token;

    auto giveUp = [&](const QString& state) -> std::exception_ptr {
        if (recorded)
            return recorded;
        return std::make_exception_ptr(FrameError::timeout(QStringLiteral("the Frame to wake (still %1)").arg(state)));
    };

    for (;;) {
        // "on" ends the loop even on the round after the limit passed, because it is tested before
        // the limit.
        const std::optional<QString> state = co_await pollState(host, deadline.bound(pollLimit), environment);
        bool sendPacket = false;
        if (state) {
            if (*state == QLatin1String("on")) {
                // "already on" is reported only when no packet or click has been sent.
                if (!lastSend && !lastClick)
                    report(progress, QStringLiteral("already on"));
                else
                    report(progress, QStringLiteral("on after %1s").arg(seconds(clock->now() - start)));
                co_return current;
            }
            // Past the limit, the last recorded failure is preferred over a generic timeout naming
            // the last state.
            if (clock->now() - start >= limit)
                std::rethrow_exception(giveUp(*state));
            if (*state == QLatin1String("standby")) {
                if (!lastClick || clock->now() - *lastClick >= clickSpacing) {
                    // `lastClick` is set before the attempt, so a failed click also waits the full
                    // 10 s before the next one.
                    lastClick = clock->now();
                    RemoteControl remote(host, environment.channelPort, clientName, current,
                        deadline.bound(wakeConnectLimit), environment.link);
                    korvel::Outcome<void> clicked = co_await korvel::attempt(remote.click(powerKey));
                    // A `FrameError` from the click is kept and retried later; other failures
                    // leave the loop at once.
                    clicked.rethrowUnless<FrameError>();
                    if (clicked.failed()) {
                        report(progress,
                            QStringLiteral("standby: remote channel failed (%1)").arg(errorText(clicked.error)));
                        recorded = clicked.error;
                    } else {
                        co_await settle(clock);
                        current = remote.token();
                        remote.close();
                        report(progress, QStringLiteral("standby: pressed KEY_POWER"));
                    }
                }
            } else {
                sendPacket = true;
            }
        } else {
            if (clock->now() - start >= limit)
                std::rethrow_exception(giveUp(QStringLiteral("not answering")));
            sendPacket = true;
        }

        // Any state other than "on" or "standby", and no answer at all, lead to a packet, sent at
        // most every 3 s.
        if (sendPacket && packet && (!lastSend || clock->now() - *lastSend >= wakeSpacing)) {
            lastSend = clock->now();
            QStringList addresses = environment.broadcastAddresses();
            // The host is added to the broadcast addresses, so the packet also goes to it
            // directly.
            addresses.append(host);
            try {
                const int reached = WakeOnLAN::send(*packet, addresses, environment.wakePort);
                report(progress, QStringLiteral("not answering: Wake-on-LAN sent to %1 address(es)").arg(reached));
            } catch (const FrameError& error) {
                report(progress, QStringLiteral("not answering: ") + error.description());
                recorded = std::make_exception_ptr(error);
            }
        }
        co_await korvel::sleep(clock, deadline.bound(pollPause), environment.cancel);
    }
}

QCoro::Task<std::optional<QString>> wake(QString host, QString mac, QString clientName, std::chrono::milliseconds limit,
    std::optional<QString> token, Progress progress, Environment environment)
{
    WakeOnLAN::magicPacket(mac); // a malformed address fails before anything is sent
    const std::optional<QString> current
        = co_await wakeIfNeeded(host, mac, clientName, token, limit, progress, environment);
    // Waking always ends by asking for Art Mode, with a fixed 30 s limit and the token the wake
    // left.
    co_return co_await setMode(true, host, clientName, current, artModeLimit, progress, environment);
}

// Each round opens a fresh `ArtConnection` under a 10 s watchdog. A matching status returns at
// once. A known but different status is switched, and the switch is confirmed only by a later
// round's status read.
QCoro::Task<std::optional<QString>> setMode(bool artMode, QString host, QString clientName,
    std::optional<QString> token, std::chrono::milliseconds limit, Progress progress, Environment environment)
{
    const auto clock = environment.link.clock;
    const auto start = clock->now();
    const korvel::Deadline deadline(clock, limit + artModeOverrun);
    std::exception_ptr recorded;
    std::optional<QString> current = token;
    auto notReady = [&](std::exception_ptr error) {
        report(progress, QStringLiteral("art channel not ready (%1)").arg(errorText(error)));
        recorded = std::move(error);
    };

    // The limit is tested only before each round, so a round started just before it may run up to
    // 12 s over; the deadline allows for that.
    while (clock->now() - start < limit) {
        auto connection
            = std::make_shared<ArtConnection>(host, environment.channelPort, clientName, current, environment.link);
        std::weak_ptr<ArtConnection> watched = connection;
        // The timer holds a weak pointer, so it closes the connection only if that attempt is
        // still alive.
        korvel::Timer watchdog = clock->schedule(deadline.bound(artAttemptWatchdog), [watched] {
            if (auto attempt = watched.lock())
                attempt->close();
        });

        korvel::Outcome<bool> status = co_await korvel::attempt(connection->artModeStatus());
        status.rethrowUnless<FrameError>();
        if (status.failed())
            notReady(status.error);
        // A failed status read leaves this empty, so neither the match nor the switch is tried
        // this round.
        const std::optional<bool> isOn = status.value;
        if (isOn && *isOn == artMode) {
            watchdog.cancel();
            current = connection->token();
            connection->close();
            report(progress, artMode ? QStringLiteral("Art Mode is on") : QStringLiteral("TV mode is on"));
            co_return current;
        }
        if (isOn) {
            report(progress,
                artMode ? QStringLiteral("TV mode; turning Art Mode on")
                        : QStringLiteral("Art Mode; switching to TV mode"));
            korvel::Outcome<void> switched = co_await korvel::attempt(connection->setArtMode(artMode));
            switched.rethrowUnless<FrameError>();
            if (switched.failed())
                notReady(switched.error);
        }
        watchdog.cancel();
        current = connection->token();
        connection->close();
        co_await korvel::sleep(clock, deadline.bound(artAttemptPause), environment.cancel);
    }
    // The last "not ready" failure, if any, is thrown in place of the timeout.
    if (recorded)
        std::rethrow_exception(recorded);
    throw FrameError::timeout(artMode ? QStringLiteral("Art Mode to come on") : QStringLiteral("TV mode"));
}

} // namespace vantrel::FramePower
