/*
 * Tests the watch sequence, which turns the TV on, leaves Art Mode, restarts an app and types a
 * title on its on-screen keyboard. The first tests check typingPlan alone. walk replays the
 * planned keys over keyboardRows, starting from the space and failing on any move off the
 * keyboard. expectPlanWorks then checks that the typing keys produce plan.text and the leaving
 * keys end on the results column. FrameWatchTest runs play against the fake, jumping only the
 * timers isPause accepts, and compares clicked keys, app requests, remote openings and progress
 * lines.
 */
#include "frametv/FrameWatch.h"
#include "ClockDriver.h"
#include "frametv/testing/FakeTvFixture.h"
#include "platform/AsyncErrors.h"

#include <set>

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

const QString client = QStringLiteral("Tessiro Korvel");
const QString appleTv = QStringLiteral("3201807016597");

QStringList times(int count, const char* key)
{
    return QStringList(count, QString::fromLatin1(key));
}

// Where a walk over the keyboard ended and what its selects typed.
struct Walk
{
    QString typed;
    // A walk starts on row 5, the space row, in column 0.
    int row = 5;
    int column = 0;
};

// Walks keys over the keyboard as the TV would, from the space; fails the test when a key is
// not an arrow or select key, or when a move leaves the keyboard other than to the search
// results just right of its full rows (column 6).
Walk walk(const QStringList& keys)
{
    const QStringList& rows = FrameWatch::keyboardRows();
    // Rows beyond keyboardRows, which means the space row, are one key wide.
    auto width = [&](int row) { return row < rows.size() ? int(rows[row].size()) : 1; };
    Walk at;
    for (const QString& key : keys) {
        if (key == QLatin1String("KEY_ENTER")) {
            EXPECT_LT(at.column, width(at.row)) << "select outside the keyboard";
            // A select on row 5 types a space; on any other row it types the character at that row
            // and column.
            at.typed += at.row == 5 ? QChar(u' ') : rows[at.row][at.column];
            continue;
        }
        if (key == QLatin1String("KEY_UP"))
            --at.row;
        else if (key == QLatin1String("KEY_DOWN"))
            ++at.row;
        else if (key == QLatin1String("KEY_LEFT"))
            --at.column;
        else if (key == QLatin1String("KEY_RIGHT"))
            ++at.column;
        else
            ADD_FAILURE() << "a key the keyboard has not: " << key.toStdString();
        // Rows 0 to 5 form the keyboard; column 6 on rows 0 to 3 is the results list, where a walk
        // may end.
        const bool onKeyboard = at.row >= 0 && at.row <= 5 && at.column >= 0 && at.column < width(at.row);
        const bool onResults = at.row >= 0 && at.row <= 3 && at.column == 6;
        EXPECT_TRUE(onKeyboard || onResults) << "off the keyboard at row " << at.row << ", column " << at.column;
    }
    return at;
}

QString typedBy(const QStringList& keys)
{
    return walk(keys).typed;
}

// The plan types its text and then reaches the first result.
void expectPlanWorks(const FrameWatch::TypingPlan& plan)
{
    EXPECT_EQ(typedBy(plan.typing), plan.text);
    // The full key list must still type the same text, and then leave the walk in column 6 on a
    // result row.
    const Walk end = walk(plan.typing + plan.leaving);
    EXPECT_EQ(end.typed, plan.text);
    EXPECT_EQ(end.column, 6);
    EXPECT_LE(end.row, 3);
}

TEST(FrameWatchPlanTest, TypesOnlyWhatTheKeyboardHas)
{
    struct Row
    {
        QString title;
        QString text;
    };
    // Only lower-case letters and single inner spaces survive. Accented letters are dropped along
    // with their base letter when the accent is a combining mark, digits and symbols vanish, runs
    // of whitespace fold into one space, and the ends are trimmed; for example, "Se7en" becomes
    // "seen".
    const std::vector<Row> rows = {
        { "Hi!", "hi" },
        { "  The   Bear  ", "the bear" },
        { "Café Noir", "caf noir" },
        { QStringLiteral("Cafe\u0301 Noir"), "caf noir" }, // the accent as a combining mark
        { "Crème brûlée", "crme brle" },
        { "Se7en", "seen" },
        { "Zoolander 2", "zoolander" },
        { "WALL·E", "walle" },
        { "Line\nBreak\tand\r\nTab", "linebreakandtab" },
        { "東京物語", "" },
        { QStringLiteral("\U0001F3AC Up"), "up" },
        { "1917", "" },
        { "?!.,;:'\"()[]{}<>@#$%^&*-_=+/\\|~`", "" },
        { "", "" },
        { "Mr. & Mrs. Smith", "mr mrs smith" },
        { "aa zy", "aa zy" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const FrameWatch::TypingPlan plan = FrameWatch::typingPlan(row.title);
        EXPECT_EQ(plan.text, row.text);
        // Empty text means no typing keys, though the leaving keys may still be planned.
        EXPECT_EQ(plan.typing.isEmpty(), row.text.isEmpty());
        expectPlanWorks(plan);
    }
}

TEST(FrameWatchPlanTest, EveryPairOfKeysIsReachedOnTheKeyboard)
{
    const QString keys = QStringLiteral("abcdefghijklmnopqrstuvwxyz ");
    for (QChar first : keys) {
        for (QChar second : keys) {
            const QString text = QString(first) + second;
            // Skips pairs whose text the plan would trim, since those never come back unchanged as
            // plan.text.
            if (text.trimmed() != text || text == QLatin1String("  "))
                continue;
            SCOPED_TRACE(text.toStdString());
            const FrameWatch::TypingPlan plan = FrameWatch::typingPlan(text);
            EXPECT_EQ(plan.text, text);
            expectPlanWorks(plan);
        }
    }
}

TEST(FrameWatchPlanTest, PlansTheMovesKeyByKey)
{
    struct Row
    {
        const char* title;
        QStringList typing;
        QStringList leaving;
    };
    const std::vector<Row> rows = {
        { "Hi", { "KEY_UP", "KEY_UP", "KEY_RIGHT", "KEY_UP", "KEY_UP", "KEY_ENTER", "KEY_RIGHT", "KEY_ENTER" },
            times(4, "KEY_RIGHT") },
        // A doubled letter is two selects with no move between them.
        { "aa", times(5, "KEY_UP") + times(2, "KEY_ENTER"), times(6, "KEY_RIGHT") },
        // From z up to the last full row, left one, down one.
        { "zy",
            { "KEY_UP", "KEY_UP", "KEY_RIGHT", "KEY_DOWN", "KEY_ENTER", "KEY_UP", "KEY_LEFT", "KEY_DOWN", "KEY_ENTER" },
            QStringList { "KEY_UP" } + times(6, "KEY_RIGHT") },
        // The space sits under the first column: five rows down from a.
        { "a b",
            times(5, "KEY_UP") + QStringList { "KEY_ENTER" } + times(5, "KEY_DOWN")
                + QStringList { "KEY_ENTER", "KEY_UP", "KEY_UP", "KEY_RIGHT", "KEY_UP", "KEY_UP", "KEY_UP",
                    "KEY_ENTER" },
            times(5, "KEY_RIGHT") },
        { "f", times(2, "KEY_UP") + times(5, "KEY_RIGHT") + times(3, "KEY_UP") + QStringList { "KEY_ENTER" },
            QStringList { "KEY_RIGHT" } },
        { "z", { "KEY_UP", "KEY_UP", "KEY_RIGHT", "KEY_DOWN", "KEY_ENTER" },
            QStringList { "KEY_UP" } + times(5, "KEY_RIGHT") },
        { "", {}, times(2, "KEY_UP") + times(6, "KEY_RIGHT") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const FrameWatch::TypingPlan plan = FrameWatch::typingPlan(QString::fromUtf8(row.title));
        EXPECT_EQ(plan.typing, row.typing);
        EXPECT_EQ(plan.leaving, row.leaving);
    }
}

class FrameWatchTest : public FakeTvFixture
{
protected:
    // The power part targets the fake with no broadcast addresses and shares the fixture's cancel
    // token; app requests go to the fake's plain port too.
    FrameWatch::Environment environment()
    {
        FrameWatch::Environment out;
        out.power.link = LinkContext { pins, clock };
        out.power.channelPort = tv.securePort();
        out.power.infoPort = tv.plainPort();
        out.power.broadcastAddresses = [] { return QStringList(); };
        out.power.cancel = cancel;
        out.restPort = tv.plainPort();
        return out;
    }

    // The run's own pauses, told apart from the time limits of requests in flight: the 2 s
    // limit of the first power poll, the 5 s limits of the app calls and the 8 s limit of the
    // Art Mode check are never jumped, unless `probeMayExpire`.
    bool isPause(std::chrono::milliseconds left, bool probeMayExpire) const
    {
        // Pauses of these lengths are jumped whenever they are pending. A 2 s timer is jumped only
        // once any progress line exists. An 8 s timer is jumped once the app is being opened, or
        // earlier when probeMayExpire allows it after a progress line exists.
        static const std::set<std::chrono::milliseconds> pauses = { 450ms, 500ms, 600ms, 800ms, 1s, 3s, 4s, 6s };
        if (pauses.contains(left))
            return true;
        const bool awake = !lines.isEmpty();
        if (left == 2s)
            return awake;
        if (left == 8s)
            return lines.contains(QStringLiteral("opening Apple TV")) || (probeMayExpire && awake);
        return false;
    }

    std::shared_ptr<korvel::testing::TaskOutcome<std::optional<QString>>> play(
        QString title, bool pickProfile, bool pressPlay, bool probeMayExpire = false)
    {
        auto outcome = watch(FrameWatch::play(
            tv.host(), std::move(title), std::nullopt, std::nullopt, client, pickProfile, pressPlay,
            [this](const QString& line) { lines << line; }, environment()));
        EXPECT_TRUE(runThroughPauses(outcome, *clock,
            [this, probeMayExpire](std::chrono::milliseconds left) { return isPause(left, probeMayExpire); }));
        return outcome;
    }

    QList<QByteArray> appCalls() const
    {
        QList<QByteArray> calls;
        for (const auto& request : tv.seen.appRequests)
            calls << request.method + ' ' + request.path;
        return calls;
    }

    int remoteOpenings() const
    {
        int count = 0;
        for (const auto& opening : tv.seen.openings)
            count += opening.path == QLatin1String("/api/v2/channels/samsung.remote.control");
        return count;
    }

    // The expected key list for a title: the fixed moves that reach the search keyboard's space,
    // then the plan's typing and leaving keys, then the keys that select the first result and move
    // down to select again.
    static QStringList navigationTo(const char* title)
    {
        const FrameWatch::TypingPlan plan = FrameWatch::typingPlan(QString::fromUtf8(title));
        return times(5, "KEY_LEFT") + QStringList { "KEY_UP", "KEY_ENTER" } + times(5, "KEY_DOWN")
            + QStringList { "KEY_RIGHT", "KEY_RIGHT", "KEY_ENTER", "KEY_LEFT", "KEY_LEFT" } + plan.typing + plan.leaving
            + QStringList { "KEY_ENTER", "KEY_DOWN", "KEY_ENTER" };
    }

    QStringList lines;
    korvel::CancelToken cancel;
};

TEST_F(FrameWatchTest, LeavesArtModeRestartsTheAppAndTypesTheTitle)
{
    // With Art Mode on and the app running but needing two reads before it shows, play must switch
    // modes, delete and relaunch the app, and poll it three times.
    tv.state.artMode = true;
    tv.app(appleTv)->running = true;
    tv.app(appleTv)->readsBeforeVisible = 2;
    auto outcome = play(QStringLiteral("Hi!"), true, true);
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);

    // The first KEY_ENTER picks the profile, and the last presses Play.
    EXPECT_EQ(tv.clickedKeys(), QStringList { "KEY_ENTER" } + navigationTo("hi") + QStringList { "KEY_ENTER" });
    EXPECT_FALSE(tv.state.artMode);
    const QByteArray app = "/api/v2/applications/3201807016597";
    EXPECT_EQ(
        appCalls(), (QList<QByteArray> { "DELETE " + app, "POST " + app, "GET " + app, "GET " + app, "GET " + app }));
    EXPECT_EQ(lines,
        (QStringList { "already on", "Art Mode; switching to TV mode", "TV mode is on", "opening Apple TV",
            "picking the highlighted profile", "going to Search", "typing \"hi\"", "opening the first result",
            "pressing Play", "playing" }));
    // The token of the mode switch carries the remote channel, and is the one to keep.
    ASSERT_TRUE(outcome->value->has_value());
    // The returned token is the one presented at the last opening, which is the remote channel,
    // opened only once.
    EXPECT_EQ(**outcome->value, tv.seen.openings.back().token);
    EXPECT_EQ(tv.seen.openings.back().path, "/api/v2/channels/samsung.remote.control");
    EXPECT_EQ(remoteOpenings(), 1);
}

TEST_F(FrameWatchTest, WithoutFlagsStopsWithPlayHighlighted)
{
    tv.state.artMode = false;
    auto outcome = play(QStringLiteral("Up"), false, false);
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(tv.clickedKeys(), navigationTo("up"));
    // The TV is already in TV mode, so no switch request is sent.
    EXPECT_TRUE(requestsNamed("set_artmode_status").empty());
    EXPECT_EQ(lines,
        (QStringList { "already on", "TV mode already", "opening Apple TV", "going to Search", "typing \"up\"",
            "opening the first result", "ready: Play is highlighted" }));
}

TEST_F(FrameWatchTest, SilentArtModeCheckCountsAsTvMode)
{
    tv.state.artMode = true;
    // A handler that never answers leaves get_artmode_status silent; with probeMayExpire its 8 s
    // limit is jumped, and play takes the mode to be TV mode.
    tv.on(QStringLiteral("get_artmode_status"), [](const ArtExchange&) {});
    auto outcome = play(QStringLiteral("Up"), false, false, true);
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(lines.value(1), QStringLiteral("TV mode already"));
    EXPECT_TRUE(requestsNamed("set_artmode_status").empty());
    EXPECT_EQ(tv.clickedKeys(), navigationTo("up"));
}

TEST_F(FrameWatchTest, NothingToTypeFailsBeforeAnythingIsSent)
{
    // Digits, a non-Latin script and bare spaces all leave nothing to type, so play fails as
    // unsupported before any HTTP request or channel opening.
    for (const QString& title : { QStringLiteral("1917"), QStringLiteral("東京"), QStringLiteral("  ") }) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(frameError(FrameWatch::play(
                      tv.host(), title, std::nullopt, std::nullopt, client, true, true, {}, environment())),
            FrameError::unsupported(QStringLiteral("nothing to type in \"%1\"").arg(title)));
    }
    EXPECT_EQ(tv.seen.httpRequests, 0);
    EXPECT_TRUE(tv.seen.openings.empty());
}

TEST_F(FrameWatchTest, GivesUpWhenTheAppNeverComesToTheFront)
{
    tv.state.artMode = false;
    // The app never becomes visible: one poll at once and one every second up to the 20 s limit
    // makes 21 reads, and the remote channel never opens.
    tv.app(appleTv)->readsBeforeVisible = 1000;
    auto outcome = play(QStringLiteral("Up"), false, false);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("Apple TV to open"));
    // One poll at once and one after every second, up to 20 s.
    EXPECT_EQ(appCalls().count("GET /api/v2/applications/3201807016597"), 21);
    EXPECT_EQ(remoteOpenings(), 0);
}

TEST_F(FrameWatchTest, AKeyThatFailsTwiceEndsTheRun)
{
    tv.state.artMode = false;
    // With pairing refused, the profile click fails, and one retry opens a second remote channel
    // before the run ends unauthorized.
    tv.state.pairing = FakeFrameTv::Pairing::refuse;
    auto outcome = play(QStringLiteral("Up"), true, true);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::unauthorized());
    EXPECT_EQ(remoteOpenings(), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("picking the highlighted profile"));
}

TEST_F(FrameWatchTest, CancellingClosesTheRemoteChannel)
{
    tv.state.artMode = false;
    auto outcome = watch(FrameWatch::play(
        tv.host(), QStringLiteral("Up"), std::nullopt, std::nullopt, client, true, true,
        [this](const QString& line) { lines << line; }, environment()));
    // Run up to the pause after picking the profile, then cancel there.
    ASSERT_TRUE(runThroughPauses(outcome, *clock, [this](std::chrono::milliseconds left) {
        // The 6 s pause follows the profile pick; cancelling there and declining to jump the timer
        // lets the cancel end the run.
        if (left == 6s) {
            cancel.cancel();
            return false;
        }
        return isPause(left, false);
    }));
    EXPECT_TRUE(outcome->errorAs<korvel::Cancelled>().has_value());
    // Only the profile select was clicked before the cancel.
    EXPECT_EQ(tv.clickedKeys(), QStringList { "KEY_ENTER" });
    // After the cancel, the channel the run opened is closed: no client is left waiting and no
    // further opening appears.
    EXPECT_TRUE(runUntil([&] { return tv.waitingClients() == 0 && remoteOpenings() == 1; }));
}

} // namespace
