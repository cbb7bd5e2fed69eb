/*
 * picture() answers from the PNG on disk while it is fresh. Otherwise it joins the drawing already
 * under way for that card id in m_inFlight, or starts one. runDrawing awaits renderAndCache, takes
 * the Drawing out of m_inFlight and hands its single result to every waiter. renderAndCache checks
 * the address, asks the PageRenderer, upscales the snapshot and writes the PNG atomically. It also
 * keeps the per-id renderedAt, problems and rendering state, whose setters emit their signal only
 * on a real change.
 */
#include "TessiroKorvel/web/WebSlides.h"

#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/model/WebAddress.h"
#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/web/WebLog.h"
#include "platform/AsyncErrors.h"
#include "platform/AtomicFile.h"
#include "platform/Completion.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QSet>

namespace korvel {

using namespace std::chrono_literals;

// One drawing under way and everyone waiting for it.
struct WebSlides::Drawing
{
    // Every waiter gets the same result, none included, when the drawing ends.
    std::vector<Completion<std::optional<QImage>>> waiters;
};

WebSlides::WebSlides(std::shared_ptr<PageRenderer> renderer, SupportFolder support, QObject* parent)
    : QObject(parent)
    , m_renderer(std::move(renderer))
    , m_support(std::move(support))
{
}

QString WebSlides::fileName(const QUuid& id)
{
    // The tests expect the id upper-case without braces, which is also the name
    // removeUnusedRenders keeps.
    return Uuid::toText(id) + QLatin1String(".png");
}

QString WebSlides::rendersFolder() const
{
    return m_support.subfolder(QStringLiteral("WebSlides"));
}

QString WebSlides::renderPath(const QUuid& id) const
{
    return rendersFolder() + QLatin1Char('/') + fileName(id);
}

std::optional<QDateTime> WebSlides::cachedRender(const WebSlide& card) const
{
    const QFileInfo info(renderPath(card.id));
    if (!info.isFile())
        return std::nullopt;
    QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

std::optional<QImage> WebSlides::loadCachedRender(const QUuid& id) const
{
    QImageReader reader(renderPath(id));
    QImage image = reader.read();
    // A file that isn't a readable image gives none, so picture() draws the page again instead of
    // serving it.
    if (image.isNull())
        return std::nullopt;
    return image;
}

void WebSlides::removeUnusedRenders(const std::vector<WebSlide>& inUse) const
{
    // Kept names are compared exactly, so a lower-case copy of a kept name is deleted.
    QSet<QString> keep;
    for (const WebSlide& card : inUse)
        keep.insert(fileName(card.id));
    QDir folder(rendersFolder());
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (keep.contains(entry))
            continue;
        const QString path = folder.filePath(entry);
        // A symbolic link to a folder is removed as a link, without deleting what it points to.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

QString WebSlides::problemText(std::exception_ptr error)
{
    // PageError is caught before std::exception, from which it derives, so its description is
    // used; Cancelled gets the cancelled kind's text.
    try {
        std::rethrow_exception(error);
    } catch (const PageError& pageError) {
        return pageError.description();
    } catch (const Cancelled&) {
        return PageError(PageError::Kind::cancelled).description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("something went wrong");
    }
}

QCoro::Task<std::optional<QImage>> WebSlides::picture(WebSlide card, bool force)
{
    if (!force) {
        if (std::optional<QDateTime> drawn = cachedRender(card)) {
            const qint64 age = drawn->secsTo(QDateTime::currentDateTime());
            // Negative refresh minutes count as 0. With 30 minutes the limit is 1800 s: a file
            // 1799 s old is served, and one 1800 s old is redrawn. With 0, only a file dated in
            // the future, whose age is negative, is served.
            const qint64 limit = qint64(std::max(card.refreshMinutes, 0)) * 60;
            if (age < limit) {
                if (std::optional<QImage> cached = loadCachedRender(card.id)) {
                    // renderedAt takes the file's time rather than now, so it says when this
                    // picture was actually drawn.
                    setRenderedAt(card.id, cachedRender(card));
                    co_return cached;
                }
            }
        }
    }

    // Looking up and storing the drawing with no pause between keeps it to one per page.
    Completion<std::optional<QImage>> mine;
    // force only skips the file check: a forced call still joins a drawing already running for the
    // id.
    if (auto running = m_inFlight.value(card.id)) {
        running->waiters.push_back(mine);
    } else {
        auto drawing = std::make_shared<Drawing>();
        drawing->waiters.push_back(mine);
        m_inFlight.insert(card.id, drawing);
        // Not a child of this call: a caller that goes away leaves the drawing to the others.
        runDrawing(card, drawing);
    }
    co_return co_await mine;
}

QCoro::Task<> WebSlides::runDrawing(WebSlide card, std::shared_ptr<Drawing> drawing)
{
    QPointer guard(this);
    std::optional<QImage> result;
    try {
        result = co_await renderAndCache(card);
    } catch (...) {
        result.reset(); // renderAndCache reports its own failures
    }
    // The entry is removed only while it is still this drawing, and before the waiters are
    // resolved, so a call made after this point starts a new drawing instead of joining a finished
    // one.
    if (guard && m_inFlight.value(card.id) == drawing)
        m_inFlight.remove(card.id);
    for (const auto& waiter : drawing->waiters)
        waiter.resolve(result);
}

QCoro::Task<std::optional<QImage>> WebSlides::renderAndCache(WebSlide card)
{
    const std::optional<QUrl> address = parseWebAddress(card.url);
    // A bad address sets the problem without touching the rendering flag or the log.
    if (!address) {
        setProblem(card.id, QStringLiteral("that isn't a web address (it needs to start with https:// or http://)"));
        co_return std::nullopt;
    }

    QPointer guard(this);
    // A local copy keeps the renderer alive across the await even if this object goes away
    // meanwhile.
    std::shared_ptr<PageRenderer> renderer = m_renderer;
    setRendering(card.id, true);
    QElapsedTimer started;
    started.start();

    std::exception_ptr failure;
    std::optional<QImage> picture;
    try {
        // Request defaults apply: a 1920 × 1080 page drawn into a 3840-pixel-wide picture, within
        // a 20 s limit.
        PageRenderer::Request request;
        request.url = *address;
        QImage snapshot = co_await renderer->render(request);
        picture = upscaleCardImage(snapshot);
        // An image that can't be made into a card picture fails like a load error, with the
        // no-picture text.
        if (!picture)
            failure = std::make_exception_ptr(PageError(PageError::Kind::noPicture));
    } catch (...) {
        failure = std::current_exception();
    }
    // This object was destroyed during the drawing: no member may be touched, so none is returned.
    if (!guard)
        co_return std::nullopt;

    if (failure) {
        const QString text = problemText(failure);
        setProblem(card.id, text);
        // Name and address go through log::redact; the tests check that a token in the address
        // never reaches the log.
        qCWarning(lcWeb).noquote() << QStringLiteral("Couldn't draw %1 (%2): %3")
                                          .arg(log::redact(card.name), log::redact(address->toString()), text);
        setRendering(card.id, false);
        co_return std::nullopt;
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Pages are mostly flat colour: the fastest level keeps the main thread free for
    // little more space.
    writer.setCompression(1);
    // An encoding failure is only logged; the picture is still returned and counted as drawn.
    if (writer.write(*picture))
        writeFileAtomically(renderPath(card.id), png, lcWeb());
    else
        qCWarning(lcWeb) << "Couldn't encode a page picture:" << writer.errorString();

    // Taken after the file was written, so it is never earlier than the file's own time.
    setRenderedAt(card.id, QDateTime::currentDateTime());
    setProblem(card.id, std::nullopt);
    qCInfo(lcWeb).noquote() << QStringLiteral("Drew %1 (%2) in %3 s")
                                   .arg(log::redact(card.name), log::redact(address->toString()),
                                       QString::number(double(started.elapsed()) / 1000.0, 'f', 1));
    setRendering(card.id, false);
    co_return picture;
}

void WebSlides::setRenderedAt(const QUuid& id, std::optional<QDateTime> when)
{
    if (when) {
        if (m_renderedAt.value(id) == *when && m_renderedAt.contains(id))
            return;
        m_renderedAt.insert(id, *when);
    } else if (!m_renderedAt.remove(id)) {
        return;
    }
    emit renderedAtChanged();
}

void WebSlides::setProblem(const QUuid& id, std::optional<QString> text)
{
    if (text) {
        if (m_problems.contains(id) && m_problems.value(id) == *text)
            return;
        m_problems.insert(id, *text);
    } else if (!m_problems.remove(id)) {
        return;
    }
    emit problemsChanged();
}

void WebSlides::setRendering(const QUuid& id, bool on)
{
    if (on == m_rendering.contains(id))
        return;
    if (on)
        m_rendering.insert(id);
    else
        m_rendering.remove(id);
    emit renderingChanged();
}

} // namespace korvel
