/*
 * Exercises app control against the fake TV from FakeTvFixture: status, launch and close over
 * REST, launch with a payload on the app port, launching and listing apps as events on the remote
 * channel, and the checks that refuse bad ids and names before anything is sent. Every call gets
 * the fixture's clock through environment(), so a timeout fires only when a test advances the
 * clock or calls expire. Tests set fields of tv.state before a call to choose the fake's reply.
 * They then check both the result and what the fake recorded in tv.seen: request methods, paths,
 * ports and channel messages.
 */
#include "frametv/testing/FakeTvFixture.h"

#include "frametv/RemoteControl.h"
#include "frametv/TVApp.h"
#include "frametv/TVApps.h"
#include "frametv/TransportError.h"

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace vantrel {
// gtest finds this overload by argument-dependent lookup in vantrel, so a failed comparison of two
// TVAppStatus values prints their fields; a missing version prints as "none".
inline void PrintTo(const TVAppStatus& status, std::ostream* os)
{
    *os << status.id.toStdString() << " \"" << status.name.toStdString() << "\" running " << status.running
        << " visible " << status.visible << " version " << status.version.value_or("none").toStdString();
}
} // namespace vantrel

namespace {

// App id that the fake TV knows; its first status in LaunchesReadsAndClosesAnAppOverRest shows it
// is installed but not running.
const QString appleTv = QStringLiteral("3201807016597");

class TVAppsTest : public FakeTvFixture
{
protected:
    // REST status, launch and close go to the plain port, launchWithPayload goes to the app port,
    // and timers run on the fixture's clock instead of wall time.
    TVApps::Environment environment() const { return TVApps::Environment { clock, tv.plainPort(), tv.appPort() }; }

    // Builds a new, unconnected channel on the secure port at each call, so a test that needs a
    // fresh channel calls this again.
    std::unique_ptr<RemoteControl> remote()
    {
        return std::make_unique<RemoteControl>(tv.host(), tv.securePort(), QStringLiteral("Tessiro Korvel"),
            std::nullopt, 10s, LinkContext { pins, clock });
    }

    // The messages of the remote channel that were not key events.
    std::vector<json> emitted() const
    {
        std::vector<json> found;
        for (const json& message : tv.seen.remoteMessages) {
            // Only ms.channel.emit messages are kept, so the app events a test sent can be indexed
            // from 0 in the order they went out.
            if (message.value("method", "") == "ms.channel.emit")
                found.push_back(message);
        }
        return found;
    }
};

// The status, launch, status and close calls share one application path, so the REST verb alone
// tells the fake which operation to run.
TEST_F(TVAppsTest, LaunchesReadsAndClosesAnAppOverRest)
{
    EXPECT_EQ(runTask(TVApps::status(tv.host(), appleTv, 5s, environment())),
        (TVAppStatus { appleTv, "Apple TV", false, false, QStringLiteral("1.0.0") }));
    EXPECT_EQ(runTask(TVApps::launch(tv.host(), appleTv, 5s, environment())), 200);
    EXPECT_TRUE(tv.app(appleTv)->running);
    const TVAppStatus running = runTask(TVApp::status(tv.host(), TVApp::appleTV, 5s, environment()));
    EXPECT_TRUE(running.running);
    EXPECT_TRUE(running.visible);
    EXPECT_EQ(runTask(TVApp::close(tv.host(), appleTv, 5s, environment())), 200);
    EXPECT_FALSE(tv.app(appleTv)->running);

    // Four requests from status, launch, status and close; the two calls with id 9999 come after
    // this check and are not counted here.
    ASSERT_EQ(tv.seen.appRequests.size(), 4u);
    const QByteArray path = "/api/v2/applications/3201807016597";
    QList<QByteArray> methods;
    for (const auto& request : tv.seen.appRequests) {
        EXPECT_EQ(request.path, path);
        EXPECT_EQ(request.port, tv.plainPort());
        methods << request.method;
    }
    // Status maps to GET, launch to POST and close to DELETE.
    EXPECT_EQ(methods, (QList<QByteArray> { "GET", "POST", "GET", "DELETE" }));

    // Launch and close hand back whatever the TV answered.
    EXPECT_EQ(runTask(TVApp::launch(tv.host(), QStringLiteral("9999"), 5s, environment())), 404);
    EXPECT_EQ(runTask(TVApps::close(tv.host(), QStringLiteral("9999"), 5s, environment())), 404);
}

// Replies are read leniently: a missing or wrongly typed member takes its default (empty name,
// false flags, no version), and a missing or non-string id keeps the id that was asked for. A
// reply that is not a JSON object, that nests too deep, that has a non-success HTTP status or that
// is too large becomes badResponse.
TEST_F(TVAppsTest, StatusReadsRepliesLenientlyAndRefusesWhatIsNoAnswer)
{
    struct Row
    {
        const char* name;
        int status;
        QByteArray body;
        std::optional<TVAppStatus> read;
        std::optional<FrameError> error;
    };
    const QString id = QStringLiteral("111299001912");
    // The oversized row's expected error text has no HTTP part, unlike every other refused row.
    const std::vector<Row> rows = {
        { "only id and running", 200, R"({"id":"x","running":true})", TVAppStatus { "x", "", true, false, {} }, {} },
        { "no id keeps the one asked for", 200, R"({"name":"YouTube","visible":true,"version":"2.1"})",
            TVAppStatus { id, "YouTube", false, true, QStringLiteral("2.1") }, {} },
        { "wrongly typed members", 200, R"({"id":7,"name":null,"running":"true","visible":1,"version":3})",
            TVAppStatus { id, "", false, false, {} }, {} },
        { "a list", 200, R"([{"id":"x"}])", {}, FrameError::badResponse("app 111299001912: HTTP 200") },
        { "not JSON", 200, "<html>busy</html>", {}, FrameError::badResponse("app 111299001912: HTTP 200") },
        { "nested too deep", 200, QByteArray(100000, '[') + QByteArray(100000, ']'), {},
            FrameError::badResponse("app 111299001912: HTTP 200") },
        { "not found", 404, R"({"code":404,"message":"Not found error."})", {},
            FrameError::badResponse("app 111299001912: HTTP 404") },
        { "an object with an error status", 500, R"({"id":"x"})", {},
            FrameError::badResponse("app 111299001912: HTTP 500") },
        { "larger than any answer", 200, QByteArray(2 * 1024 * 1024, ' '), {},
            FrameError::badResponse("app 111299001912") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row replaces the fake's canned reply before its own status call.
        tv.state.httpAnswer = std::pair { row.status, row.body };
        // watch keeps either the value or the thrown error, so rows that expect a value and rows
        // that expect an error run through the same loop.
        auto outcome = watch(TVApps::status(tv.host(), id, 5s, environment()));
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        if (row.read) {
            ASSERT_FALSE(outcome->error);
            EXPECT_EQ(*outcome->value, *row.read);
        } else {
            // Comparing whole FrameError values checks both the kind and the exact text, for
            // example "app 111299001912: HTTP 404".
            EXPECT_EQ(outcome->errorAs<FrameError>(), row.error);
        }
    }
}

// The samples bound what an id may be: digits, letters, dots inside the id and underscores up to
// 64 characters pass. Empty, "." and "..", separators, spaces, query or fragment marks, percent
// escapes, hyphens, non-ASCII text, 65 characters and line breaks are refused.
TEST_F(TVAppsTest, RefusesAppIdsThatAreNotOnePlainSegment)
{
    // 64 characters is accepted, and longest plus one more character is refused.
    const QString longest(64, QLatin1Char('a'));
    for (const QString& id : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../api/v2"),
             QStringLiteral("a/b"), QStringLiteral("a b"), QStringLiteral("a?x=1"), QStringLiteral("a#b"),
             QStringLiteral("%2e%2e"), QStringLiteral("app-1"), QStringLiteral("Café"), longest + QLatin1Char('a'),
             QStringLiteral("a\r\nHost: evil") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(TVApps::isValidAppId(id));
        // A bad id fails as unsupported, not as a connection or response error.
        EXPECT_EQ(frameError(TVApps::launch(tv.host(), id, 5s, environment())).kind(), FrameError::Kind::unsupported);
        EXPECT_EQ(frameError(TVApps::status(tv.host(), id, 5s, environment())).kind(), FrameError::Kind::unsupported);
        // A fresh channel per id shows that launchApp refuses the id before it opens the channel.
        auto channel = remote();
        EXPECT_EQ(
            frameError(channel->launchApp(id, QStringLiteral("DEEP_LINK"))).kind(), FrameError::Kind::unsupported);
    }
    // No HTTP request reached the fake and no channel was opened, so every refusal happened before
    // any network use.
    EXPECT_EQ(tv.seen.httpRequests, 0);
    EXPECT_TRUE(tv.seen.openings.empty());
    for (const QString& id :
        { QStringLiteral("3201807016597"), QStringLiteral("org.tizen.browser"), longest, QStringLiteral("Hulu_App.2") })
        EXPECT_TRUE(TVApps::isValidAppId(id)) << id.toStdString();
}

// An unusable host fails as connectionFailed, and its text holds the whole URL that was built from
// the host, the plain port and the app path.
TEST_F(TVAppsTest, BadHostIsABadUrl)
{
    EXPECT_EQ(frameError(TVApps::launch(QStringLiteral("tv/../x"), appleTv, 5s, environment())),
        FrameError::connectionFailed("bad URL http://tv/../x:8001/api/v2/applications/3201807016597"));
}

// The app name becomes one percent-encoded path segment on the app port, so "Apple TV" becomes
// "Apple%20TV". The payload is sent as the UTF-8 body with a text/plain content type.
TEST_F(TVAppsTest, LaunchWithPayloadSendsTheNameAsOneEncodedSegment)
{
    EXPECT_EQ(runTask(TVApps::launchWithPayload(
                  tv.host(), QStringLiteral("Apple TV"), QStringLiteral("Grüße"), 5s, environment())),
        201);
    ASSERT_EQ(tv.seen.appRequests.size(), 1u);
    const auto& launched = tv.seen.appRequests[0];
    EXPECT_EQ(launched.port, tv.appPort());
    EXPECT_EQ(launched.method, "POST");
    EXPECT_EQ(launched.path, "/ws/apps/Apple%20TV");
    EXPECT_EQ(launched.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(launched.body, QStringLiteral("Grüße").toUtf8());

    // URL syntax in a name stays inside the segment.
    EXPECT_EQ(
        runTask(TVApps::launchWithPayload(tv.host(), QStringLiteral("a/../b?c#d%"), QString(), 5s, environment())),
        404);
    // Slash, question mark, hash and percent are all escaped, so ".." inside a longer name stays
    // literal text within the segment.
    EXPECT_EQ(tv.seen.appRequests.back().path, "/ws/apps/a%2F..%2Fb%3Fc%23d%25");

    // An empty name, "." or ".." would not be a usable segment and is refused as unsupported.
    for (const QString& name : { QString(), QStringLiteral("."), QStringLiteral("..") })
        EXPECT_EQ(frameError(TVApps::launchWithPayload(tv.host(), name, QString(), 5s, environment())).kind(),
            FrameError::Kind::unsupported);
    // Still two requests, so none of the three refused names was sent.
    EXPECT_EQ(tv.seen.appRequests.size(), 2u);
}

// A TV that accepts the request but never answers makes the call end with the transport's timeout,
// not with a FrameError.
TEST_F(TVAppsTest, SilentTvTimesOutAsATransportError)
{
    tv.state.httpSilent = true;
    auto outcome = watch(TVApps::launch(tv.host(), appleTv, 5s, environment()));
    // Waiting until the 5s timer is armed matters: advancing the clock any earlier would not fire
    // it, and the call would never finish.
    ASSERT_TRUE(runUntil([&] { return tv.seen.httpRequests == 1 && clock->hasPending(5s); }));
    clock->advance(5s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const std::optional<TransportError> error = outcome->errorAs<TransportError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), TransportError::Kind::timedOut);
}

// launchApp connects by itself and sends an ed.apps.launch emit to the host. appId, action_type
// and metaTag go in data, and metaTag is "" when not given. The result is the TV's answering
// event, with data 200 here.
TEST_F(TVAppsTest, LaunchesByEventOnTheRemoteChannel)
{
    auto channel = remote();
    const std::optional<json> answer = runTask(channel->launchApp(appleTv, QStringLiteral("DEEP_LINK")));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["event"], "ed.apps.launch");
    EXPECT_EQ((*answer)["data"], 200);
    ASSERT_EQ(emitted().size(), 1u);
    EXPECT_EQ(emitted()[0],
        (json { { "method", "ms.channel.emit" },
            { "params",
                { { "event", "ed.apps.launch" }, { "to", "host" },
                    { "data",
                        { { "appId", "3201807016597" }, { "action_type", "DEEP_LINK" }, { "metaTag", "" } } } } } }));
    EXPECT_TRUE(tv.app(appleTv)->running);

    // A third argument fills metaTag; the second emit holds "tag".
    runTask(channel->launchApp(appleTv, QStringLiteral("NATIVE_LAUNCH"), QStringLiteral("tag")));
    EXPECT_EQ(emitted()[1]["params"]["data"]["metaTag"], "tag");
}

// With the fake ignoring app events, the launch ends with no value and no error once expire(4s)
// has passed, and the channel is left disconnected.
TEST_F(TVAppsTest, LaunchByEventGivesNothingWhenTheTvStaysSilent)
{
    tv.state.answersAppEvents = false;
    auto channel = remote();
    runTask(channel->connect());
    auto outcome = watch(channel->launchApp(appleTv, QStringLiteral("DEEP_LINK")));
    expire(4s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_FALSE(channel->isConnected());
}

// The fake sends the app list either as JSON text inside data or as a nested object, and both
// forms must give the same list in the same order.
TEST_F(TVAppsTest, ListsInstalledAppsInEitherForm)
{
    const QList<RemoteControl::InstalledApp> expected
        = { { appleTv, "Apple TV" }, { "3201907018807", "Netflix" }, { "111299001912", "YouTube" } };
    for (bool asText : { true, false }) {
        SCOPED_TRACE(asText);
        tv.state.installedAppsAsText = asText;
        auto channel = remote();
        EXPECT_EQ(runTask(channel->installedApps(5s)), expected);
    }
    // One emit per channel, each with event ed.installedApp.get and no data member.
    ASSERT_EQ(emitted().size(), 2u);
    EXPECT_EQ(emitted()[0],
        (json {
            { "method", "ms.channel.emit" }, { "params", { { "event", "ed.installedApp.get" }, { "to", "host" } } } }));

    // A TV that never answers gives an empty list after the 3s wait, not an error.
    tv.state.answersAppEvents = false;
    auto channel = remote();
    auto silent = watch(channel->installedApps(3s));
    expire(3s);
    ASSERT_TRUE(runUntil([&] { return silent->done; }));
    ASSERT_FALSE(silent->error);
    EXPECT_TRUE(silent->value->isEmpty());
}

// parseInstalledApps never throws on these inputs. Within a list of objects, an entry with no
// string appId is dropped and an entry with no name takes its id. A list with any non-object
// entry, bad or too deeply nested text, or a missing data part gives an empty list.
TEST_F(TVAppsTest, InstalledAppsAreReadLeniently)
{
    using Apps = QList<RemoteControl::InstalledApp>;
    struct Row
    {
        const char* name;
        json event;
        Apps apps;
    };
    const std::vector<Row> rows = {
        { "entries without an id are left out, those without a name take the id",
            json::parse(R"({"data":{"data":[{"appId":"a","name":"A"},{"name":"no id"},{"appId":"b"},{"appId":5}]}})"),
            Apps { { "a", "A" }, { "b", "b" } } },
        { "inner object as text", json { { "data", R"({"data":[{"appId":"a","name":"A"}]})" } },
            Apps { { "a", "A" } } },
        { "text that is not JSON", json { { "data", "{oops" } }, Apps {} },
        { "text nested too deep", json { { "data", std::string(100000, '[') + std::string(100000, ']') } }, Apps {} },
        { "a list that is not all objects", json::parse(R"({"data":{"data":[{"appId":"a"},5]}})"), Apps {} },
        { "no list", json::parse(R"({"data":{"data":"none"}})"), Apps {} },
        { "no data", json::object(), Apps {} },
        { "not an object", json::array(), Apps {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RemoteControl::parseInstalledApps(row.event), row.apps);
    }
}

} // namespace
