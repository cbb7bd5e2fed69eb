#include "TessiroKorvel/webview/OnDemandWebRenderer.h"

#include "TessiroKorvel/web/PageError.h"
#include "TessiroKorvel/web/WebLog.h"
#include "TessiroKorvel/webview/WebEngineRenderer.h"
#include "TessiroKorvel/webview/WebProfile.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdio>

namespace korvel {

OnDemandWebRenderer::OnDemandWebRenderer(SupportFolder support)
    : m_support(std::move(support))
{
    if (std::optional<QString> problem = WebProfile::rootProblemHere()) {
        std::fputs(problem->toLocal8Bit().constData(), stderr);
        qCWarning(lcWeb) << "The web-page engine is off: running as root with its sandbox on";
        m_refused = true;
    }
}

OnDemandWebRenderer::~OnDemandWebRenderer()
{
    m_renderer.reset();
    // Closed views go by deleteLater, and the event loop may have ended before their turn
    // came; a profile deleted under a live page takes the engine down with it.
    if (m_profile)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QCoro::Task<QImage> OnDemandWebRenderer::render(Request request)
{
    if (m_refused)
        throw PageError::failed(WebProfile::unavailableText());
    if (!m_profile) {
        m_profile = std::make_unique<WebProfile>(m_support);
        m_renderer = std::make_shared<WebEngineRenderer>(*m_profile);
    }
    // Held for the drawing: the service may be put away while a page is still loading.
    std::shared_ptr<WebEngineRenderer> renderer = m_renderer;
    co_return co_await renderer->render(std::move(request));
}

} // namespace korvel
