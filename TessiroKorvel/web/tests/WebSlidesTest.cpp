/*
 * Drives WebSlides with a FakeRenderer whose every drawing waits until the test resolves or fails
 * it, and with a temporary support folder. The tests cover drawing and caching, and freshness
 * judged by the file's modification time. They also cover callers sharing one drawing, texts that
 * are no web address, failures that leave a picture shared by id in place, and clearing the folder
 * of unused files.
 */
#include "TessiroKorvel/web/WebSlides.h"

#include "TessiroKorvel/web/PageError.h"
#include "platform/AtomicFile.h"
#include "platform/Completion.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// Answers each drawing when the test says so.
class FakeRenderer : public PageRenderer
{
public:
    // Each call records its request and parks an open Completion; a value resolved into it becomes
    // the drawn page, and a failure set on it is thrown out of render.
    QCoro::Task<QImage> render(Request request) override
    {
        requests.push_back(request);
        Completion<QImage> answer;
        pending.push_back(answer);
        co_return co_await answer;
    }

    std::vector<Request> requests;
    std::vector<Completion<QImage>> pending;
};

QImage page(QColor colour)
{
    // The card size the tests expect back from picture().
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class WebSlidesTest : public ::testing::Test
{
protected:
    WebSlide card(QString url, int refreshMinutes = 30)
    {
        WebSlide slide;
        slide.name = QStringLiteral("Lunch menu");
        slide.url = std::move(url);
        slide.refreshMinutes = refreshMinutes;
        return slide;
    }

    // Draws `slide` with the fake answering `answer`.
    std::optional<QImage> draw(const WebSlide& slide, bool force, std::function<void(Completion<QImage>&)> answer)
    {
        // Counting open answers first tells a new drawing apart from ones the earlier calls left
        // behind.
        const size_t before = renderer->pending.size();
        auto outcome = watch(slides.picture(slide, force));
        // Stops either when the call finished from the file or when a new drawing is waiting for
        // its answer.
        runUntil([&] { return outcome->done || renderer->pending.size() > before; });
        // The answer lambda runs only when a drawing started, so a lambda that fails the test
        // proves the call drew nothing.
        if (renderer->pending.size() > before)
            answer(renderer->pending.back());
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        // None when the call never finished or gave no picture.
        return outcome->value ? *outcome->value : std::nullopt;
    }

    // Declared before slides, so the folder exists when slides is built and is removed only after
    // it.
    QTemporaryDir dir;
    std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();
    WebSlides slides { renderer, SupportFolder::at(dir.path()) };
};

TEST_F(WebSlidesTest, DrawsKeepsAndServesThePictureWhileFresh)
{
    const WebSlide slide = card(QStringLiteral("https://school.example/menu?token=s3cret"));
    LogCapture log;
    // Current time with its milliseconds cut, since the file's time may be kept in whole seconds.
    const QDateTime start = QDateTime::currentDateTime().addMSecs(-QDateTime::currentDateTime().time().msec());
    std::optional<QImage> drawn
        = draw(slide, false, [](Completion<QImage>& answer) { answer.resolve(page(QColor(0x33, 0x99, 0x33))); });
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(drawn->size(), QSize(3840, 2160));
    ASSERT_EQ(renderer->requests.size(), 1u);
    // The fake sees the request defaults for page size and picture width.
    EXPECT_EQ(renderer->requests[0].page, QSizeF(1920, 1080));
    EXPECT_EQ(renderer->requests[0].snapshotWidth, 3840);

    const QString path = slides.renderPath(slide.id);
    EXPECT_TRUE(path.endsWith(
        QStringLiteral("/WebSlides/") + slide.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png")));
    std::optional<QDateTime> fileDate = slides.cachedRender(slide);
    ASSERT_TRUE(fileDate.has_value());
    EXPECT_GE(*fileDate, start);
    // renderedAt is taken after the file is written, so it is never earlier.
    EXPECT_GE(slides.renderedAt().value(slide.id), *fileDate);
    EXPECT_FALSE(slides.problems().contains(slide.id));
    EXPECT_TRUE(slides.rendering().isEmpty());
    EXPECT_FALSE(slides.isDrawing(slide.id));
    // The page's address may carry a token: the log never shows it.
    const QStringList lines = log.lines("Korvel.Web");
    // One log line for the whole drawing, the success line.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Drew "))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("s3cret")));

    // Served again from the file, untouched, without drawing.
    std::optional<QImage> cached = draw(slide, false, [](Completion<QImage>&) { FAIL() << "drew a fresh page"; });
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->pixelColor(100, 100), QColor(0x33, 0x99, 0x33));
    // Serving from the file leaves its modification time alone.
    EXPECT_EQ(slides.cachedRender(slide), fileDate);
    EXPECT_EQ(renderer->requests.size(), 1u);
}

TEST_F(WebSlidesTest, FreshnessOfTheCachedFile)
{
    struct Row
    {
        const char* name;
        int refreshMinutes;
        qint64 ageSeconds;
        bool garbage;
        bool drawsAgain;
    };
    // With 30 minutes an age of 1800 s equals the limit and is drawn again, since the age must be
    // under it. With 0 or -5 minutes the limit is 0, so only a file dated 600 s ahead, age -600,
    // is still served.
    for (Row row : {
             Row { "young", 30, 60, false, false },
             Row { "exactly as old as the limit", 30, 30 * 60, false, true },
             Row { "older", 30, 31 * 60, false, true },
             Row { "no refresh minutes", 0, 0, false, true },
             Row { "negative refresh minutes", -5, 0, false, true },
             Row { "dated in the future", 0, -600, false, false },
             Row { "young but not a picture", 30, 60, true, true },
         }) {
        SCOPED_TRACE(row.name);
        const WebSlide slide = card(QStringLiteral("https://school.example/"), row.refreshMinutes);
        QByteArray bytes = "not a png";
        if (!row.garbage) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            bytes.clear();
            // A small red PNG; a served picture is this file's own image, so red at (10, 10) means
            // it came from the file.
            page(Qt::red).scaled(64, 36).save(&buffer, "png");
        }
        // Whole seconds, as file systems may keep them.
        QDateTime modified = QDateTime::currentDateTime().addSecs(-row.ageSeconds);
        // Dropping milliseconds lets the served renderedAt be compared with modified exactly.
        modified = modified.addMSecs(-modified.time().msec());
        ASSERT_TRUE(writeFileAtomically(slides.renderPath(slide.id), bytes, lcPlatform(), modified));
        const size_t before = renderer->requests.size();
        std::optional<QImage> got
            = draw(slide, false, [](Completion<QImage>& answer) { answer.resolve(page(Qt::blue)); });
        ASSERT_TRUE(got.has_value());
        // A new request to the fake is the only sign of drawing again.
        EXPECT_EQ(renderer->requests.size() > before, row.drawsAgain);
        EXPECT_EQ(got->pixelColor(10, 10), row.drawsAgain ? QColor(Qt::blue) : QColor(Qt::red));
        if (!row.drawsAgain) {
            EXPECT_EQ(slides.renderedAt().value(slide.id), modified);
        }
    }
}

TEST_F(WebSlidesTest, CallersForOnePageShareOneDrawing)
{
    const WebSlide slide = card(QStringLiteral("https://school.example/"));
    // Two plain calls and a forced one for the same id all join the first drawing: force only
    // skips the file.
    auto first = watch(slides.picture(slide, false));
    auto second = watch(slides.picture(slide, false));
    auto forced = watch(slides.picture(slide, true));
    ASSERT_TRUE(runUntil([&] { return !renderer->pending.empty(); }));
    // Letting events run proves no second request was made for the same page.
    drainEvents();
    EXPECT_EQ(renderer->requests.size(), 1u);
    EXPECT_TRUE(slides.isDrawing(slide.id));
    EXPECT_TRUE(slides.rendering().contains(slide.id));

    // Another page is drawn alongside.
    const WebSlide other = card(QStringLiteral("https://team.example/"));
    // A different id gets its own drawing, answered separately as pending[1].
    auto third = watch(slides.picture(other, false));
    ASSERT_TRUE(runUntil([&] { return renderer->pending.size() == 2; }));

    renderer->pending[0].resolve(page(Qt::green));
    ASSERT_TRUE(runUntil([&] { return first->done && second->done && forced->done; }));
    for (auto* outcome : { &first, &second, &forced }) {
        ASSERT_TRUE((*outcome)->value.has_value());
        ASSERT_TRUE((*outcome)->value->has_value());
        EXPECT_EQ((**(*outcome)->value).pixelColor(5, 5), QColor(Qt::green));
    }
    EXPECT_FALSE(slides.isDrawing(slide.id));
    // Finishing the first page's drawing leaves the other page's caller waiting.
    EXPECT_FALSE(third->done);
    renderer->pending[1].fail(PageError::failed(QStringLiteral("the site answered 500")));
    ASSERT_TRUE(runUntil([&] { return third->done; }));
    // A failed drawing ends the call with no picture and records the answer's text as the problem.
    EXPECT_FALSE(third->value->has_value());
    EXPECT_EQ(slides.problems().value(other.id), QStringLiteral("the site answered 500"));
    EXPECT_TRUE(slides.rendering().isEmpty());
}

TEST_F(WebSlidesTest, AForcedCallWithAFreshFileStillServesTheFileWhenNotForced)
{
    const WebSlide slide = card(QStringLiteral("https://school.example/"));
    ASSERT_TRUE(draw(slide, false, [](Completion<QImage>& answer) { answer.resolve(page(Qt::red)); }));
    // A forced drawing under way; a plain call meanwhile takes the fresh file at once.
    auto forced = watch(slides.picture(slide, true));
    ASSERT_TRUE(runUntil([&] { return renderer->pending.size() == 2; }));
    // The plain call checks the file before m_inFlight, so it is answered at once rather than
    // waiting for the forced drawing.
    auto plain = watch(slides.picture(slide, false));
    ASSERT_TRUE(runUntil([&] { return plain->done; }));
    EXPECT_EQ((**plain->value).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_FALSE(forced->done);
    renderer->pending.back().resolve(page(Qt::blue));
    ASSERT_TRUE(runUntil([&] { return forced->done; }));
    EXPECT_EQ((**forced->value).pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(WebSlidesTest, TextsThatAreNoWebAddressDrawNothing)
{
    LogCapture log;
    int renderingChanges = 0;
    QObject::connect(&slides, &WebSlides::renderingChanged, [&] { ++renderingChanges; });
    for (const char* typed : { "school.example/menu", "ftp://school.example/menu", "", "https://" }) {
        SCOPED_TRACE(typed);
        const WebSlide slide = card(QString::fromUtf8(typed));
        // Even a forced call checks the address before drawing.
        EXPECT_FALSE(draw(slide, true, [](Completion<QImage>&) { FAIL() << "drew"; }).has_value());
        EXPECT_EQ(slides.problems().value(slide.id),
            QStringLiteral("that isn't a web address (it needs to start with https:// or http://)"));
        EXPECT_FALSE(slides.isDrawing(slide.id));
    }
    // The rendering flag was never set, and the log stays empty for addresses refused before
    // drawing.
    EXPECT_EQ(renderingChanges, 0);
    EXPECT_TRUE(renderer->requests.empty());
    EXPECT_TRUE(log.lines("Korvel.Web").isEmpty());
}

// Two cards may carry the same page id; one's failed drawing keeps the other's picture.
TEST_F(WebSlidesTest, AFailedDrawingLeavesTheSharedPictureAlone)
{
    WebSlide good = card(QStringLiteral("https://school.example/menu"));
    // A copy keeps the id, so both cards use one file and one set of per-id state.
    WebSlide broken = good;
    broken.url = QStringLiteral("https://school.example/gone");
    ASSERT_TRUE(draw(good, false, [](Completion<QImage>& answer) { answer.resolve(page(Qt::darkGreen)); }));
    QFile file(slides.renderPath(good.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const std::optional<QDateTime> date = slides.cachedRender(good);
    const QDateTime renderedAt = slides.renderedAt().value(good.id);

    LogCapture log;
    EXPECT_FALSE(draw(broken, true, [](Completion<QImage>& answer) {
        answer.fail(PageError::failed(QStringLiteral("the site answered 404")));
    }).has_value());
    // Problems are kept by id, so the broken card's failure shows under good's id.
    EXPECT_EQ(slides.problems().value(good.id), QStringLiteral("the site answered 404"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(slides.cachedRender(good), date);
    // The failed drawing left the file's bytes, its time and renderedAt as they were.
    EXPECT_EQ(slides.renderedAt().value(good.id), renderedAt);
    const QStringList lines = log.lines("Korvel.Web");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Couldn't draw "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": the site answered 404")));

    // A picture that can't be made into a card fails the same way.
    EXPECT_FALSE(draw(broken, true, [](Completion<QImage>& answer) { answer.resolve(QImage()); }).has_value());
    EXPECT_EQ(slides.problems().value(good.id), QStringLiteral("the page loaded but no picture came out"));
    EXPECT_EQ(slides.cachedRender(good), date);

    // The good card is still served from the untouched file without drawing.
    std::optional<QImage> served = draw(good, false, [](Completion<QImage>&) { FAIL() << "drew"; });
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->pixelColor(3, 3), QColor(Qt::darkGreen));
}

TEST_F(WebSlidesTest, RemovesEveryFileButThePicturesInUse)
{
    const WebSlide kept = card(QStringLiteral("https://a.example/"));
    const WebSlide gone = card(QStringLiteral("https://b.example/"));
    const QString folder = slides.rendersFolder();
    // Besides the two pictures: a lower-case copy of the kept name, a hidden file and an unrelated
    // file, all of them to be removed.
    for (const QString& name : { WebSlides::fileName(kept.id), WebSlides::fileName(gone.id),
             WebSlides::fileName(kept.id).toLower(), QStringLiteral(".hidden"), QStringLiteral("notes.txt") })
        ASSERT_TRUE(writeFileAtomically(folder + QLatin1Char('/') + name, "x"));

    slides.removeUnusedRenders({ kept });
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { WebSlides::fileName(kept.id) });
    // An empty list of cards in use leaves the folder empty.
    slides.removeUnusedRenders({});
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
