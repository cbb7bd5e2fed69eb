#include "TessiroKorvel/webview/WebEngineRenderer.h"

#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/web/WebLog.h"
#include "TessiroKorvel/webview/WebProfile.h"
#include "platform/Async.h"
#include "platform/Completion.h"
#include "platform/Log.h"

#include <QPointer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <exception>
#include <optional>

namespace korvel {

namespace {

// What the page has told us so far; `changed` wakes the drawing at the first news.
struct LoadState
{
    bool finished = false;
    std::exception_ptr failure;
    Completion<> changed;
};

// Closes the view on every way out of a drawing.
struct ViewCloser
{
    void operator()(QWebEngineView* view) const
    {
        QObject::disconnect(view->page(), nullptr, view->page(), nullptr);
        view->stop();
        view->hide();
        view->deleteLater();
    }
};

constexpr std::chrono::milliseconds recheck { 500 };

bool isFlat(const QImage& picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (row[x] != first)
                return false;
    }
    return true;
}

QCoro::Task<> awaitNews(Completion<> changed)
{
    co_await changed;
}

} // namespace

WebEngineRenderer::WebEngineRenderer(const WebProfile& profile, std::shared_ptr<Clock> clock)
    : m_profile(profile)
    , m_clock(std::move(clock))
{
}

QCoro::Task<QImage> WebEngineRenderer::render(Request request)
{
    QWebEngineProfile* profile = m_profile.profile();
    if (!profile)
        throw PageError::failed(m_profile.unavailableText());
    std::shared_ptr<Clock> clock = m_clock;
    const Clock::TimePoint deadline = clock->now() + request.limit;

    const double zoom = request.page.width() > 0 ? request.snapshotWidth / request.page.width() : 1.0;
    const QSize pixels(request.snapshotWidth, qRound(request.page.height() * zoom));
    std::unique_ptr<QWebEngineView, ViewCloser> view(new QWebEngineView(profile));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(pixels);
    QWebEnginePage* page = view->page();
    page->setAudioMuted(true);

    auto state = std::make_shared<LoadState>();
    QObject::connect(
        page, &QWebEnginePage::loadingChanged, page, [state, page, zoom](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                // The zoom belongs to the page shown; keep it for a page reached by a redirect.
                if (!qFuzzyCompare(page->zoomFactor(), zoom))
                    page->setZoomFactor(zoom);
                state->finished = true;
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                    state->failure = std::make_exception_ptr(
                        PageError::failed(QStringLiteral("the site answered %1").arg(info.errorCode())));
                else if (info.errorCode() == -3) // aborted: a newer navigation took over
                    return;
                else
                    state->failure
                        = std::make_exception_ptr(PageError::fromNetworkError(info.errorCode(), info.errorString()));
                break;
            case QWebEngineLoadingInfo::LoadStartedStatus:
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                return;
            }
            state->changed.resolve();
        });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page, [state](auto, int) {
        state->failure = std::make_exception_ptr(PageError::failed(QStringLiteral("the page crashed while loading")));
        state->changed.resolve();
    });

    view->show();
    view->setZoomFactor(zoom);
    // Always the page as it is now, never the engine's cached copy.
    QWebEngineHttpRequest httpRequest(request.url);
    httpRequest.setHeader("Cache-Control", "no-cache");
    httpRequest.setHeader("Pragma", "no-cache");
    page->load(httpRequest);

    try {
        co_await withTimeout(clock, request.limit, QStringLiteral("page"), awaitNews(state->changed));
    } catch (const TimedOut&) {
        state->changed.resolve(); // lets the waiting step end
        qCDebug(lcWeb) << "No end of" << log::redact(request.url.toString()) << "within the limit";
        throw PageError(PageError::Kind::timedOut);
    }
    // A page that finished is drawn, even when its renderer went away afterwards.
    if (!state->finished)
        std::rethrow_exception(state->failure);

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now());
    const auto settle = std::min(request.settle, std::max(left, std::chrono::milliseconds(0)));
    if (settle.count() > 0)
        co_await sleep(clock, settle);

    // Until the engine's first frame reaches the view it shows one flat colour; on a busy
    // machine that can take longer than the settle time, so look again while time is left.
    QImage picture = view->grab().toImage();
    while (!picture.isNull() && isFlat(picture) && clock->now() + recheck < deadline) {
        co_await sleep(clock, recheck);
        picture = view->grab().toImage();
    }
    if (picture.isNull())
        throw PageError(PageError::Kind::noPicture);
    co_return picture;
}

} // namespace korvel
