/*
 * Drives the Frame's Apple TV app by remote keys. play() turns the title into a TypingPlan, wakes
 * the TV through FramePower, and leaves Art Mode if a short probe reports it. It then closes and
 * relaunches the app over the environment's restPort and polls until the app is visible. Finally
 * it opens one remote-control channel for driveApp, which presses fixed key runs around the plan's
 * own keys. pressKeys retries each failed click once. Every wait goes through pause(), so the
 * power environment's cancel token can end the run at any pause.
 */
#include "FrameWatch.h"

#include "frametv/ArtConnection.h"
#include "frametv/FrameError.h"
#include "frametv/RemoteControl.h"
#include "frametv/TVApp.h"
#include "frametv/TransportError.h"
#include "platform/Async.h"
#include "platform/Attempt.h"

#include <QTextBoundaryFinder>

namespace vantrel::FrameWatch {

using namespace std::chrono_literals;

namespace {

// The width of the full rows: leaving presses right 6 − column times, so from column 0 it presses
// six times, one more than the row's last key at column 5.
constexpr int keyboardWidth = 6;
// The space key's row; the default Position, so every plan starts here, and keyPosition falls back
// to it for a character it cannot find.
constexpr int spaceRow = 5;
// The row every move off the bottom rows goes through: the last full one.
constexpr int lastFullRow = 3;

// Pauses between and after key runs; each runs through pause(), so each is also a point where
// cancelling takes effect.
constexpr auto keyPause = 450ms;
constexpr auto searchPause = 600ms;
constexpr auto playButtonPause = 800ms;
constexpr auto retryPause = 500ms;
constexpr auto afterModeSwitch = 2s;
constexpr auto afterClose = 2s;
constexpr auto pollPause = 1s;
// openingLimit bounds the wait for the app to become visible, probeLimit the Art Mode probe,
// restLimit each REST call; remoteConnectLimit is handed to the remote channel.
constexpr auto openingLimit = 20s;
constexpr auto settleAfterOpen = 8s;
constexpr auto afterProfile = 6s;
constexpr auto afterSearch = 3s;
constexpr auto afterTyping = 2s;
constexpr auto afterResult = 3s;
constexpr auto beforePlay = 4s;
constexpr auto wakeLimit = 30s;
constexpr auto modeLimit = 30s;
constexpr auto probeLimit = 8s;
constexpr auto restLimit = 5s;
constexpr auto remoteConnectLimit = 60s;

const QString enter = QStringLiteral("KEY_ENTER");
const QString up = QStringLiteral("KEY_UP");
const QString down = QStringLiteral("KEY_DOWN");
const QString left = QStringLiteral("KEY_LEFT");
const QString right = QStringLiteral("KEY_RIGHT");

// A key on the search keyboard as row and column; the default is the space key at (5, 0).
struct Position
{
    int row = spaceRow;
    int column = 0;
    bool operator==(const Position&) const = default;
};

// Scans the rows top-down and returns the first match; typingPlan only asks it for letters that
// normalised kept, which all lie on a row.
Position keyPosition(QChar letter)
{
    const QStringList& rows = keyboardRows();
    for (int row = 0; row < rows.size(); ++row) {
        const qsizetype column = rows[row].indexOf(letter);
        if (column >= 0)
            return { row, int(column) };
    }
    return {};
}

void repeat(QStringList& keys, const QString& key, int times)
{
    for (int i = 0; i < times; ++i)
        keys << key;
}

// Walks grapheme clusters, so a letter with a combining mark is one cluster of two code units and
// is dropped whole. Only one-unit ASCII letters are kept, and a space is added only right after a
// kept letter. "  The-Matrix 2 " gives "thematrix": the leading spaces are skipped, and the hyphen
// and the 2 vanish without a gap. The space before 2 is kept, the one after it is merged with it,
// and the trailing space is chopped.
QString normalised(const QString& title)
{
    const QString lowered = title.toLower();
    QString out;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(lowered).mid(start, end - start);
        start = end;
        if (character == u" ") {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
                out += QLatin1Char(' ');
        } else if (character.size() == 1 && character[0].unicode() < 0x80 && character[0].isLetter()) {
            out += character[0];
        }
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// Progress is optional; an empty function is skipped.
void report(const FramePower::Progress& progress, const QString& line)
{
    if (progress)
        progress(line);
}

// Sleeps on the link's clock, so a test clock can drive every wait, and with the cancel token, so
// cancelling fails the pause.
QCoro::Task<> pause(const Environment& environment, std::chrono::milliseconds duration)
{
    return korvel::sleep(environment.power.link.clock, duration, environment.power.cancel);
}

// Clicks each key, once more after a short pause when a click fails, with `spacing` after every key.
QCoro::Task<> pressKeys(
    RemoteControl& remote, QStringList keys, std::chrono::milliseconds spacing, Environment environment)
{
    for (const QString& key : keys) {
        korvel::Outcome<void> clicked = co_await korvel::attempt(remote.click(key));
        // Any other failure propagates at once; a FrameError or TransportError gets one more click
        // after retryPause, and a failure of that second click is not caught here.
        clicked.rethrowUnless<FrameError, TransportError>();
        if (clicked.failed()) {
            co_await pause(environment, retryPause);
            co_await remote.click(key);
        }
        co_await pause(environment, spacing);
    }
}

// Whether the TV is in Art Mode; none when it does not say so within the limit.
QCoro::Task<std::optional<bool>> artModeProbe(
    QString host, QString clientName, std::optional<QString> token, Environment environment)
{
    const auto clock = environment.power.link.clock;
    auto connection = std::make_shared<ArtConnection>(
        host, environment.power.channelPort, clientName, token, environment.power.link);
    // The watchdog holds only a weak reference, so it never keeps the connection alive itself.
    std::weak_ptr<ArtConnection> watched = connection;
    // After probeLimit (8 s) it closes the connection, which ends the wait for a status.
    korvel::Timer watchdog = clock->schedule(probeLimit, [watched] {
        if (auto probe = watched.lock())
            probe->close();
    });
    korvel::Outcome<bool> status = co_await korvel::attempt(connection->artModeStatus());
    watchdog.cancel();
    connection->close();
    // A FrameError or TransportError, including one caused by the watchdog's close, yields no
    // value; other exceptions propagate, after the connection is closed.
    status.rethrowUnless<FrameError, TransportError>();
    co_return status.value;
}

// Polls every pollPause until the app reports visible; a poll failing with FrameError or
// TransportError counts as not visible. Time is checked only after a poll, so at least one poll
// happens, and the timeout can come a pause and a poll later than openingLimit.
QCoro::Task<> waitForVisibleApp(QString host, Environment environment)
{
    const auto clock = environment.power.link.clock;
    const TVApps::Environment apps { clock, environment.restPort };
    const auto start = clock->now();
    for (;;) {
        korvel::Outcome<TVAppStatus> polled
            = co_await korvel::attempt(TVApp::status(host, TVApp::appleTV, restLimit, apps));
        polled.rethrowUnless<FrameError, TransportError>();
        if (polled.value && polled.value->visible)
            co_return;
        if (clock->now() - start >= openingLimit)
            throw FrameError::timeout(QStringLiteral("Apple TV to open"));
        co_await pause(environment, pollPause);
    }
}

// Presses fixed runs around the plan. It presses an optional Enter on the profile, then five
// lefts, up and Enter to reach Search, then the run into the keyboard and the plan's typing. Then
// come leaving plus Enter, down and Enter, and an optional Enter for Play.
QCoro::Task<> driveApp(RemoteControl& remote, TypingPlan plan, bool pickProfile, bool pressPlay,
    FramePower::Progress progress, Environment environment)
{
    if (pickProfile) {
        report(progress, QStringLiteral("picking the highlighted profile"));
        const QStringList pick = { enter };
        co_await pressKeys(remote, pick, keyPause, environment);
        co_await pause(environment, afterProfile);
    }

    report(progress, QStringLiteral("going to Search"));
    QStringList toSearch;
    repeat(toSearch, left, 5);
    toSearch << up << enter;
    co_await pressKeys(remote, toSearch, searchPause, environment);
    co_await pause(environment, afterSearch);

    report(progress, QStringLiteral("typing \"%1\"").arg(plan.text));
    // Down to the bottom row and back to its first key, where the plan starts.
    QStringList toKeyboard;
    repeat(toKeyboard, down, 5);
    toKeyboard << right << right << enter << left << left;
    co_await pressKeys(remote, toKeyboard, keyPause, environment);
    co_await pressKeys(remote, plan.typing, keyPause, environment);
    co_await pause(environment, afterTyping);

    report(progress, QStringLiteral("opening the first result"));
    const QStringList toResult = plan.leaving + QStringList { enter };
    co_await pressKeys(remote, toResult, keyPause, environment);
    co_await pause(environment, afterResult);

    // These two keys use the longer playButtonPause between them.
    const QStringList toPlay = { down, enter };
    co_await pressKeys(remote, toPlay, playButtonPause, environment);
    co_await pause(environment, beforePlay);

    if (pressPlay) {
        report(progress, QStringLiteral("pressing Play"));
        const QStringList play = { enter };
        co_await pressKeys(remote, play, keyPause, environment);
    }
}

} // namespace

const QStringList& keyboardRows()
{
    static const QStringList rows = { QStringLiteral("abcdef"), QStringLiteral("ghijkl"), QStringLiteral("mnopqr"),
        QStringLiteral("stuvwx"), QStringLiteral("yz") };
    return rows;
}

// Moves from key to key from the space at (5, 0): leaving a bottom row goes up to row 3 first,
// then sideways, then vertically, then Enter. For "az": a at (0, 0) is up 2 to row 3, up 3 more,
// Enter. Then z at (4, 1) is right 1, down 4, Enter. leaving is up 1 and right 5.
TypingPlan typingPlan(const QString& title)
{
    TypingPlan plan;
    plan.text = normalised(title);
    Position at;
    for (QChar character : plan.text) {
        // A space targets the space key; every letter is found on a row, since normalised keeps
        // only a to z.
        const Position target = character == QLatin1Char(' ') ? Position {} : keyPosition(character);
        // A repeated letter costs only its Enter.
        if (target != at) {
            // The bottom rows are short: leave them upwards before moving sideways.
            if (at.row > lastFullRow) {
                repeat(plan.typing, up, at.row - lastFullRow);
                at.row = lastFullRow;
            }
            repeat(plan.typing, target.column > at.column ? right : left, std::abs(target.column - at.column));
            repeat(plan.typing, target.row > at.row ? down : up, std::abs(target.row - at.row));
        }
        plan.typing << enter;
        at = target;
    }
    repeat(plan.leaving, up, std::max(at.row - lastFullRow, 0));
    repeat(plan.leaving, right, keyboardWidth - at.column);
    return plan;
}

QCoro::Task<std::optional<QString>> play(QString host, QString title, std::optional<QString> mac,
    std::optional<QString> token, QString clientName, bool pickProfile, bool pressPlay, FramePower::Progress progress,
    Environment environment)
{
    const TypingPlan plan = typingPlan(title);
    // typing is empty exactly when text is empty, since every character adds an Enter.
    if (plan.typing.isEmpty())
        throw FrameError::unsupported(QStringLiteral("nothing to type in \"%1\"").arg(title));

    // current follows the token each step hands back, so a new token from the TV reaches the next
    // connection.
    std::optional<QString> current
        = co_await FramePower::wakeIfNeeded(host, mac, clientName, token, wakeLimit, progress, environment.power);

    // Only a definite Art Mode answer switches; false, or no answer within the probe's limit, is
    // taken as TV mode.
    const std::optional<bool> artMode = co_await artModeProbe(host, clientName, current, environment);
    if (artMode && *artMode) {
        current
            = co_await FramePower::setMode(false, host, clientName, current, modeLimit, progress, environment.power);
        co_await pause(environment, afterModeSwitch);
    } else {
        report(progress, QStringLiteral("TV mode already"));
    }

    const TVApps::Environment apps { environment.power.link.clock, environment.restPort };
    // A fresh start of the app, so that it opens on its home screen.
    korvel::Outcome<int> closed = co_await korvel::attempt(TVApp::close(host, TVApp::appleTV, restLimit, apps));
    // Closing is best effort: a FrameError or TransportError is ignored, other failures propagate.
    closed.rethrowUnless<FrameError, TransportError>();
    co_await pause(environment, afterClose);

    report(progress, QStringLiteral("opening Apple TV"));
    // Launch failures are not caught: they end the run before any key is pressed.
    co_await TVApp::launch(host, TVApp::appleTV, restLimit, apps);
    co_await waitForVisibleApp(host, environment);
    co_await pause(environment, settleAfterOpen);

    RemoteControl remote(
        host, environment.power.channelPort, clientName, current, remoteConnectLimit, environment.power.link);
    // driveApp's failure is held so the token can be read and the channel closed first; take()
    // then passes any failure on.
    korvel::Outcome<void> driven
        = co_await korvel::attempt(driveApp(remote, plan, pickProfile, pressPlay, progress, environment));
    const std::optional<QString> kept = remote.token();
    remote.close();
    driven.take();
    report(progress, pressPlay ? QStringLiteral("playing") : QStringLiteral("ready: Play is highlighted"));
    co_return kept;
}

} // namespace vantrel::FrameWatch
