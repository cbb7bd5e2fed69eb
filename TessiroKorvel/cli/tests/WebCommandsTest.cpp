/*
 * Tests the web command, which lists the deck's web page cards with the state of their cached
 * pictures and, given "render DIR", writes a JPEG per switched-on card into DIR. FakePages stands
 * in for the page renderer: it records every address it is asked for and either draws a plain
 * picture or throws a PageError, chosen by path. The fixture shares that renderer with a WebSlides
 * cache in a temporary support folder and hands both to the harness before the model is built.
 * keep plants a cached picture with a back-dated time, so tests decide which cards are fresh, due
 * or taken from the cache.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/WebCommands.h"
#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/web/WebSlides.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Pages by address: a colour to draw, or the failure to give.
class FakePages final : public PageRenderer
{
public:
    // Records the address before deciding, so drawn lists failing pages too. /missing fails with a
    // reason the render line repeats, /slow throws a timeout, and any other path gives a 3840x2160
    // picture of one colour.
    QCoro::Task<QImage> render(Request request) override
    {
        drawn << request.url.toString();
        const QString path = request.url.path();
        if (path == QLatin1String("/missing"))
            throw PageError::failed(QStringLiteral("the site answered 404"));
        if (path == QLatin1String("/slow"))
            throw PageError(PageError::Kind::timedOut);
        QImage picture(3840, 2160, QImage::Format_RGB32);
        picture.fill(QColor(0x2a, 0x7a, 0x4a));
        co_return picture;
    }
    QStringList drawn;
};

// Refresh defaults to 30 minutes; the path is appended to a fixed local base address.
WebSlide page(QString name, QString path, int minutes = 30)
{
    WebSlide slide;
    slide.name = std::move(name);
    slide.url = QStringLiteral("http://127.0.0.1:9") + path;
    slide.refreshMinutes = minutes;
    return slide;
}

DeckCard webCard(WebSlide slide, bool enabled = true)
{
    DeckCard card = DeckCard::fromStarter(DeckCard::Starter::web);
    card.web = std::move(slide);
    card.enabled = enabled;
    return card;
}

class WebCommandsTest : public ::testing::Test
{
protected:
    // The cache is put in the environment before make, so the model built there uses this renderer
    // and folder.
    AppModel& make(std::vector<DeckCard> deck)
    {
        Household home;
        home.settings.deck = std::move(deck);
        harness.environment.webPages = slides;
        return harness.make(home.settings);
    }

    // Leaves a picture for `slide` as if drawn `age` ago.
    void keep(const WebSlide& slide, std::chrono::seconds age)
    {
        QImage picture(3840, 2160, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        // Saves into the path the cache uses for this slide's id, then sets the file's
        // modification time back by age; the cache takes that time as when the page was drawn.
        const QString path = slides->renderPath(slide.id);
        ASSERT_TRUE(picture.save(path, "PNG"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age.count()), QFileDevice::FileModificationTime));
    }

    QString dateText(const WebSlide& slide, const QString& skeleton) const
    {
        // Formats the cached picture's time with the harness calendar, so expected lines match
        // whatever the command prints for that time.
        return harness.calendar.format(Moment::fromDateTime(*slides->cachedRender(slide)), skeleton);
    }

    int run(QStringList words) { return harness.runCommand(CLI::web, std::move(words)); }

    CommandHarness harness;
    QTemporaryDir support;
    std::shared_ptr<FakePages> renderer = std::make_shared<FakePages>();
    std::shared_ptr<WebSlides> slides = std::make_shared<WebSlides>(renderer, SupportFolder::at(support.path()));
};

const QString noCards
    = QStringLiteral("no web page cards (Easel \u203a Add a card \u203a Web page, or configure --web \"Name=URL\")");

TEST_F(WebCommandsTest, WithoutWebCardsSaysHowToAddOne)
{
    struct Row
    {
        QStringList words;
        int status;
    };
    // A bare "web" with no web cards exits 0 while render and list exit 2; all three print only
    // the hint line.
    for (const Row& row : { Row { { QStringLiteral("web") }, 0 },
             Row { { QStringLiteral("web"), QStringLiteral("render"), support.filePath(QStringLiteral("out")) }, 2 },
             Row { { QStringLiteral("web"), QStringLiteral("list") }, 2 } }) {
        SCOPED_TRACE(row.words.join(QLatin1Char(' ')).toStdString());
        harness.console.lines.clear();
        make({ DeckCard::fromStarter(DeckCard::Starter::today) });
        EXPECT_EQ(run(row.words), row.status);
        EXPECT_EQ(harness.console.lines, QStringList { noCards });
    }
    // render stopped before creating its folder.
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("out"))));
}

TEST_F(WebCommandsTest, ListsEachWebCardWithItsPictureState)
{
    const WebSlide menu = page(QStringLiteral("Lunch menu"), QStringLiteral("/menu"));
    const WebSlide fixtures = page(QStringLiteral("Fixtures"), QStringLiteral("/fixtures"), 120);
    const WebSlide stale = page(QStringLiteral("Bins"), QStringLiteral("/bins"), 30);
    const WebSlide never = page(QStringLiteral("Rota"), QStringLiteral("/rota"), 0);
    // The glance number follows the card's place in the whole deck, the today card being first, so
    // the web cards are glance2, 4 and 5; the switched-off one shows "off" in place of its number.
    make({ DeckCard::fromStarter(DeckCard::Starter::today), webCard(menu), webCard(fixtures, false), webCard(stale),
        webCard(never) });
    // Fixtures drawn 10 minutes ago with a 2 hour refresh is fresh; Bins drawn 31 minutes ago with
    // 30 is due; Rota with refresh 0 is due even 5 seconds after drawing.
    keep(fixtures, std::chrono::minutes(10));
    keep(stale, std::chrono::minutes(31));
    keep(never, std::chrono::seconds(5));

    EXPECT_EQ(run({ QStringLiteral("web") }), 0);
    EXPECT_EQ(harness.console.lines,
        (QStringList {
            QStringLiteral("glance2\tLunch menu\thttp://127.0.0.1:9/menu\tEvery 30 min\tnot drawn yet"),
            QStringLiteral("off\tFixtures\thttp://127.0.0.1:9/fixtures\tEvery 2 h\tdrawn ")
                + dateText(fixtures, QStringLiteral("MMMdjmm")) + QStringLiteral(", fresh"),
            QStringLiteral("glance4\tBins\thttp://127.0.0.1:9/bins\tEvery 30 min\tdrawn ")
                + dateText(stale, QStringLiteral("MMMdjmm")) + QStringLiteral(", due"),
            QStringLiteral("glance5\tRota\thttp://127.0.0.1:9/rota\tEvery 0 min\tdrawn ")
                + dateText(never, QStringLiteral("MMMdjmm")) + QStringLiteral(", due"),
        }));
    // Listing only reads the cache and never draws.
    EXPECT_TRUE(renderer->drawn.isEmpty());
}

TEST_F(WebCommandsTest, RendersTheSwitchedOnCardsIntoTheFolder)
{
    // A name with a placeholder in it must come out as typed.
    const WebSlide menu = page(QStringLiteral("Menu %2 100%"), QStringLiteral("/menu"));
    const WebSlide cached = page(QStringLiteral("Fixtures"), QStringLiteral("/fixtures"));
    const WebSlide off = page(QStringLiteral("Off one"), QStringLiteral("/off"));
    const WebSlide missing = page(QStringLiteral("Gone"), QStringLiteral("/missing"));
    make({ webCard(menu), webCard(cached), webCard(off, false), webCard(missing) });
    // Drawn 5 minutes ago against a 30 minute refresh, so render takes it from the cache instead
    // of drawing it.
    keep(cached, std::chrono::minutes(5));
    const QString cachedTime = dateText(cached, QStringLiteral("jmm"));
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("web/cards"));

    // One failing page makes the status 1 even though the other cards were written.
    EXPECT_EQ(run({ QStringLiteral("web"), QStringLiteral("render"), folder }), 1);

    const QStringList& lines = harness.console.lines;
    // Four listing lines, then three render lines for the switched-on cards glance1, glance2 and
    // glance4.
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('\n')).toStdString();
    // The listing first, then one line per switched-on card.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("off\tOff one\t")));
    const QString glance1 = QDir(folder).filePath(QStringLiteral("glance1.jpg"));
    const QString glance2 = QDir(folder).filePath(QStringLiteral("glance2.jpg"));
    // arg replaces only the lowest-numbered placeholder, %1, with the file's size in KB, so "%2"
    // and "100%" from the name stay literal in the pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^glance1 Menu %2 100%: 3840x2160  %1 KB  q=0?\\.?\\d+  drawn now in "
                                                  "\\d+\\.\\ds  -> ")
                                       .arg(QFileInfo(glance1).size() / 1024)
        + QRegularExpression::escape(glance1) + QLatin1Char('$'))
                    .match(lines.at(4))
                    .hasMatch())
        << lines.at(4).toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^glance2 Fixtures: 3840x2160  \\d+ KB  q=\\S+  from the cache, drawn ")
            + QRegularExpression::escape(cachedTime + QStringLiteral("  -> ") + glance2) + QLatin1Char('$'))
            .match(lines.at(5))
            .hasMatch())
        << lines.at(5).toStdString();
    EXPECT_EQ(lines.at(6), QStringLiteral("glance4 Gone: not drawn: the site answered 404"));
    // Only the menu and the failing page reach the renderer; the cached card and the switched-off
    // card don't.
    EXPECT_EQ(renderer->drawn,
        (QStringList { QStringLiteral("http://127.0.0.1:9/menu"), QStringLiteral("http://127.0.0.1:9/missing") }));

    for (const QString& path : { glance1, glance2 }) {
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
        EXPECT_EQ(reader.size(), QSize(3840, 2160));
    }
    // Nothing else: no probe file, no card for the switched-off or failed page.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(WebCommandsTest, EveryPageFailingFailsTheCommand)
{
    // bad has no scheme; typo copies it with a new id and an address that also lacks a scheme.
    const WebSlide bad = page(QStringLiteral("Bad"), QStringLiteral("no address"));
    WebSlide typo = bad;
    typo.id = Uuid::random();
    typo.url = QStringLiteral("school.example/menu");
    make({ webCard(page(QStringLiteral("Slow"), QStringLiteral("/slow"))), webCard(typo) });
    QTemporaryDir folder;

    EXPECT_EQ(run({ QStringLiteral("web"), QStringLiteral("render"), folder.path() }), 1);
    const QStringList& lines = harness.console.lines;
    // Two listing lines, then one failure line per card.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(2), QStringLiteral("glance1 Slow: not drawn: the page didn't finish loading in 20 seconds"));
    EXPECT_EQ(lines.at(3),
        QStringLiteral(
            "glance2 Bad: not drawn: that isn't a web address (it needs to start with https:// or http://)"));
    // With no page drawn nothing is written to the folder.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(WebCommandsTest, AnyOtherWordOrAMissingFolderPrintsTheUsageAfterTheListing)
{
    // An unknown word and render without a folder both print the listing, then the usage line,
    // with status 2.
    for (const QStringList& words : { QStringList { QStringLiteral("web"), QStringLiteral("draw") },
             QStringList { QStringLiteral("web"), QStringLiteral("render") } }) {
        SCOPED_TRACE(words.join(QLatin1Char(' ')).toStdString());
        harness.console.lines.clear();
        make({ webCard(page(QStringLiteral("Menu"), QStringLiteral("/menu"))) });
        EXPECT_EQ(run(words), 2);
        EXPECT_EQ(harness.console.lines,
            (QStringList { QStringLiteral("glance1\tMenu\thttp://127.0.0.1:9/menu\tEvery 30 min\tnot drawn yet"),
                QStringLiteral("web [render DIR]") }));
    }
    EXPECT_TRUE(renderer->drawn.isEmpty());
}

TEST_F(WebCommandsTest, AFolderThatCannotBeWrittenStopsBeforeDrawing)
{
    make({ webCard(page(QStringLiteral("Menu"), QStringLiteral("/menu"))) });
    QTemporaryDir root;
    // A plain file stands where a parent folder should be, so the folder below it can't be
    // created.
    QFile file(root.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = root.filePath(QStringLiteral("plain-file/cards"));

    EXPECT_EQ(run({ QStringLiteral("web"), QStringLiteral("render"), folder }), 1);
    EXPECT_EQ(harness.console.lines.last(), QStringLiteral("error: can't write to ") + folder);
    // The folder is checked before any page is drawn, so the renderer saw nothing.
    EXPECT_TRUE(renderer->drawn.isEmpty());
}

} // namespace
