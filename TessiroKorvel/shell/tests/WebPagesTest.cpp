/*
 * Tests web cards end to end in two ways. The first drives a full update through ProgramServices
 * with an OnDemandWebRenderer, loading a loopback page. It checks that the JPEG hung on a fake
 * frame TV shows the page's colour and yellow band. WebCommandTest runs the built program with
 * --cli in a temporary home with its own XDG folders and no display. It configures three web
 * cards, then lists, renders and renders again, checking output lines, cache use, server hit
 * counts and the files written. The root test checks that the engine's sandbox refusal is reported
 * once and the pages are left undrawn.
 */
#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/webview/OnDemandWebRenderer.h"
#include "TessiroKorvel/webview/tests/PageServer.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// Sums the absolute red, green and blue differences and allows a total of 12, ignoring alpha; for
// example 0xff102030 against 0xff142434 differs by 4+4+4 = 12 and still counts as near.
bool near(QRgb seen, QRgb wanted)
{
    return std::abs(qRed(seen) - qRed(wanted)) + std::abs(qGreen(seen) - qGreen(wanted))
        + std::abs(qBlue(seen) - qBlue(wanted))
        <= 12;
}

// Set KORVEL_WEB_TEST_PICTURES to a folder to keep the drawn cards for a look.
void keepForALook(const QString& name, const QByteArray& jpeg)
{
    // Nothing is written unless the variable names a folder; the folder is created if needed, and
    // a failed open is skipped.
    const QString keep = qEnvironmentVariable("KORVEL_WEB_TEST_PICTURES");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    QFile file(keep + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(jpeg);
}

// A whole update with a web card in the deck, through the program's own sources and engine.
TEST(WebPagesTest, AnUpdateDrawsTheWebCardFromThePage)
{
    PageServer server;
    // The program's services, over the test's own XDG folders.
    const ProgramServices services(
        [](const SupportFolder& support) { return std::make_shared<OnDemandWebRenderer>(support); });
    ASSERT_TRUE(services.webPages());

    AppHarness harness;
    Household house;
    vantrel::testing::FakeFrameTv& tv = harness.addTv("02:00:00:fa:4e:22");
    house.addFrame(QStringLiteral("Hall"), tv.host());
    DeckCard card = DeckCard::fromStarter(DeckCard::Starter::web);
    card.web->name = QStringLiteral("Lunch menu");
    card.web->url = server.url(QStringLiteral("/plain")).toString();
    house.settings.deck = { card };
    // Nothing but the page is fetched: no weather place, so no forecast from outside.
    house.settings.place.reset();
    house.settings.newsFeeds.clear();
    house.settings.subscriptions.clear();
    // Updates go through the program's own update run instead of a runner the harness would
    // supply.
    harness.makeRunner = [&services](AppModel& model) { return services.makeUpdateRun(model); };
    // Waits of 1 s or less, or exactly 2.5 s, count as the model's own pauses, which the loop
    // below skips on the manual clock; any other pending wait is left to real time.
    harness.isPause = [](std::chrono::milliseconds left) { return left <= 1s || left == 2500ms; };
    AppModel& model = harness.make(house.settings);

    // The page is drawn in real time; the model's own pauses pass on its manual clock.
    auto outcome = watch(model.update(QStringLiteral("Update now")));
    // Each round runs real events until the update ends or only a known pause is pending, then
    // advances the manual clock by the first pending wait; there are at most 1000 rounds of up to
    // 120 s each.
    for (int step = 0; step < 1000 && !outcome->done; ++step) {
        ASSERT_TRUE(runUntil([&] { return outcome->done || harness.soonestIsPause(); }, 120s)) << "the update is stuck";
        if (!outcome->done)
            harness.clock->advance(harness.clock->pending().front());
    }
    ASSERT_TRUE(outcome->done);
    ASSERT_FALSE(outcome->error);
    EXPECT_TRUE(*outcome->value) << harness.logLines().join(QLatin1Char('\n')).toStdString();

    // One hit shows the page was loaded once for the whole update.
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 1);
    EXPECT_FALSE(services.webPages()->problems().contains(card.web->id));
    ASSERT_EQ(model.previews().size(), 1u);
    const QByteArray jpeg = model.previews().front().jpeg;
    keepForALook(QStringLiteral("update-glance1.jpg"), jpeg);
    const FrameState record = harness.stateOnDisk().frameState(house.settings.screens.front().id);
    ASSERT_EQ(record.currentSet.size(), 1u);
    const vantrel::testing::FakeFrameTv::Picture* hung = tv.picture(record.currentSet.front());
    ASSERT_TRUE(hung);
    // The bytes on the TV equal the preview, so the picture drawn is the one that was sent.
    EXPECT_EQ(hung->data, jpeg);

    // The card on the TV is the page: its colour fills the card, its yellow band crosses it.
    const QImage drawn = QImage::fromData(jpeg, "JPEG");
    // A 3840x2160 card whose lower-right area and bottom-left corner must both carry the page's
    // plain colour.
    ASSERT_EQ(drawn.size(), QSize(3840, 2160));
    EXPECT_TRUE(near(drawn.pixel(3000, 1800), PageServer::plainColour)) << std::hex << drawn.pixel(3000, 1800);
    EXPECT_TRUE(near(drawn.pixel(20, 2100), PageServer::plainColour)) << std::hex << drawn.pixel(20, 2100);
    // Counts the rows of the centre column that are yellow; 60 or more means the page's band
    // crosses the card.
    int yellowRows = 0;
    for (int y = 0; y < drawn.height(); ++y)
        yellowRows += near(drawn.pixel(1920, y), 0xffffcc00) ? 1 : 0;
    EXPECT_GE(yellowRows, 60);
}

// The program itself, run as "korvel --cli …" in folders of its own against loopback pages.
class WebCommandTest : public ::testing::Test
{
protected:
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    // Starts KORVEL_PROGRAM with --cli and the given arguments, waiting with runUntil so this
    // thread's page server keeps answering. After 170 s the test fails and the process is killed.
    // status is the exit code, or -1 when the process did not exit normally.
    Run korvel(QStringList arguments, const QProcessEnvironment& environment)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVEL_PROGRAM), QStringList { QStringLiteral("--cli") } + arguments);
        // The page server answers on this thread while the program runs.
        EXPECT_TRUE(runUntil([&] { return process.state() == QProcess::NotRunning; }, 170s))
            << "korvel --cli " << arguments.join(QLatin1Char(' ')).toStdString() << " did not end";
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            runUntil([&] { return process.state() == QProcess::NotRunning; }, 10s);
        }
        Run run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QProcessEnvironment environment() const
    {
        // Starts from the system environment and points the three XDG folders into the temporary
        // home, so each test has its own settings, data and cache. It gives a session bus address
        // that does not exist and fixes language and time zone so runs behave alike.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/korvel"));
        // No display: the program finds its own way without one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        return environment;
    }

    // Three web cards after the deck's own: two pages that draw and one that is not there.
    void configurePages()
    {
        // Passes the cards as Name=URL pairs separated by semicolons; the third path answers 404.
        const QString pages = QStringLiteral("Plain=%1;Delayed=%2;Missing=%3")
                                  .arg(server.url(QStringLiteral("/plain")).toString(),
                                      server.url(QStringLiteral("/delayed")).toString(),
                                      server.url(QStringLiteral("/status/404")).toString());
        const Run configured = korvel({ QStringLiteral("configure"), QStringLiteral("--web"), pages }, environment());
        ASSERT_EQ(configured.status, 0) << configured.out.toStdString() << configured.err.toStdString();
    }

    // Splits on newlines and drops empty lines, so a trailing newline adds no entry.
    static QStringList lines(const QString& out) { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir home;
    PageServer server;
};

TEST_F(WebCommandTest, ListsTheWebCardsAndRendersTheirPictures)
{
    ASSERT_NO_FATAL_FAILURE(configurePages());
    const QString plain = server.url(QStringLiteral("/plain")).toString();

    const Run listed = korvel({ QStringLiteral("web") }, environment());
    EXPECT_EQ(listed.status, 0) << listed.out.toStdString() << listed.err.toStdString();
    const QStringList listing = lines(listed.out);
    // Only the three web cards are listed. Each row holds id, name, URL, schedule and state,
    // separated by tabs, and none is drawn yet.
    ASSERT_EQ(listing.size(), 3) << listed.out.toStdString();
    const QRegularExpression row(
        QStringLiteral("^(glance\\d+)\t(Plain|Delayed|Missing)\thttp://127\\.0\\.0\\.1:\\d+/\\S+\t"
                       "Every 30 min\tnot drawn yet$"));
    QStringList kinds;
    for (const QString& line : listing) {
        const QRegularExpressionMatch match = row.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        // Keeps each row's id in listing order; it is used below to find each card's file and
        // output line.
        kinds << match.captured(1);
    }
    EXPECT_EQ(listing.first(),
        kinds.value(0) + QStringLiteral("\tPlain\t") + plain + QStringLiteral("\tEvery 30 min\tnot drawn yet"));
    // Listing loads no page.
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 0);

    const QString folder = home.filePath(QStringLiteral("out/cards"));
    const Run rendered = korvel({ QStringLiteral("web"), QStringLiteral("render"), folder }, environment());
    // Exits with 1 because one card could not be drawn, while the other two still are.
    EXPECT_EQ(rendered.status, 1) << rendered.out.toStdString() << rendered.err.toStdString();
    // Skips the first three output lines; the last three report each card in listing order.
    const QStringList drawnLines = lines(rendered.out).mid(3);
    ASSERT_EQ(drawnLines.size(), 3) << rendered.out.toStdString();
    const struct
    {
        const char* name;
        QRgb colour;
    } pages[] = { { "Plain", PageServer::plainColour }, { "Delayed", PageServer::delayedColour } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(pages[i].name);
        const QString path = QDir(folder).filePath(kinds.value(i) + QStringLiteral(".jpg"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray jpeg = file.readAll();
        keepForALook(QStringLiteral("cli-") + QString::fromLatin1(pages[i].name) + QStringLiteral(".jpg"), jpeg);
        // Each drawn line gives id and name, the size, the JPEG size in whole KB by integer
        // division, a quality, the time taken and the path written; a 250000-byte file prints 244
        // KB.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 %2: 3840x2160  %3 KB  q=\\S+  drawn now in \\d+\\.\\ds  -> ")
                                           .arg(kinds.value(i), QString::fromLatin1(pages[i].name))
                                           .arg(jpeg.size() / 1024)
            + QRegularExpression::escape(path) + QLatin1Char('$'))
                        .match(drawnLines.at(i))
                        .hasMatch())
            << drawnLines.at(i).toStdString();
        const QImage picture = QImage::fromData(jpeg, "JPEG");
        ASSERT_EQ(picture.size(), QSize(3840, 2160));
        EXPECT_TRUE(near(picture.pixel(3000, 1800), pages[i].colour)) << std::hex << picture.pixel(3000, 1800);
    }
    EXPECT_EQ(drawnLines.at(2), kinds.value(2) + QStringLiteral(" Missing: not drawn: the site answered 404"));
    // Only the two drawn cards left files, hidden ones included; the missing page wrote nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Now the pictures are kept and fresh: listed so, and written again without loading the pages.
    const QStringList again = lines(korvel({ QStringLiteral("web") }, environment()).out);
    ASSERT_EQ(again.size(), 3);
    // The second listing shows the first card as drawn and fresh, while the failed card is still
    // not drawn yet.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\tdrawn .+, fresh$")).match(again.at(0)).hasMatch())
        << again.at(0).toStdString();
    EXPECT_TRUE(again.at(2).endsWith(QStringLiteral("\tnot drawn yet"))) << again.at(2).toStdString();
    const Run cached = korvel({ QStringLiteral("web"), QStringLiteral("render"), folder }, environment());
    EXPECT_EQ(cached.status, 1);
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("(^|\n)%1 Plain: 3840x2160  \\d+ KB  q=\\S+  from the cache, drawn \\d").arg(kinds.value(0)))
                    .match(cached.out)
                    .hasMatch())
        << cached.out.toStdString();
    // The second render came from the cache, so each working page still counts a single hit.
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 1);
    EXPECT_EQ(server.hits(QStringLiteral("/delayed")), 1);

    // Other commands start no engine, but a page's fresh picture is still its card.
    const QString deck = home.filePath(QStringLiteral("out/deck"));
    // A plain render with --sample starts no web engine. The card without a fresh picture is
    // skipped with a note, and Plain's kept picture becomes its card without loading the page
    // again.
    const Run whole = korvel({ QStringLiteral("render"), deck, QStringLiteral("--sample") }, environment());
    EXPECT_EQ(whole.status, 0) << whole.out.toStdString() << whole.err.toStdString();
    EXPECT_TRUE(whole.out.contains(QStringLiteral("\nnote: Missing (web slide) skipped: web pages are drawn by the "
                                                  "running Korvel and by \"korvel --cli web render\" only.\n")))
        << whole.out.toStdString();
    EXPECT_FALSE(whole.out.contains(QStringLiteral("Plain (web slide)"))) << whole.out.toStdString();
    const QImage card(QDir(deck).filePath(kinds.value(0) + QStringLiteral(".jpg")));
    ASSERT_EQ(card.size(), QSize(3840, 2160));
    EXPECT_TRUE(near(card.pixel(3000, 1800), PageServer::plainColour)) << std::hex << card.pixel(3000, 1800);
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 1);
    // Once by each "web render", never by "render".
    EXPECT_EQ(server.hits(QStringLiteral("/status/404")), 2);
}

// As root with the engine's sandbox on, the program neither crashes nor turns the sandbox
// off: it says what to do, and the cards are not drawn.
TEST_F(WebCommandTest, AsRootWithTheSandboxOnItSaysWhatToDo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root meets the engine's refusal";
    ASSERT_NO_FATAL_FAILURE(configurePages());
    // Removes the two variables that could turn the sandbox off, so the engine meets root with its
    // sandbox on.
    QProcessEnvironment sandboxed = environment();
    sandboxed.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    sandboxed.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));

    const Run run
        = korvel({ QStringLiteral("web"), QStringLiteral("render"), home.filePath(QStringLiteral("out")) }, sandboxed);
    EXPECT_EQ(run.status, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Start Korvel as your own user"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1"))) << run.err.toStdString();
    // The advice appears once in standard error, not once per card.
    EXPECT_EQ(run.err.count(QStringLiteral("Start Korvel as your own user")), 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        " Plain: not drawn: web pages can't be drawn while Korvel runs as root (see its standard error)\n")))
        << run.out.toStdString();
    // No page is fetched when the engine cannot start.
    EXPECT_EQ(server.hits(QStringLiteral("/plain")), 0);
}

} // namespace
