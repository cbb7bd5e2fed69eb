#pragma once

#include "TessiroKorvel/web/PageRenderer.h"
#include "platform/SupportFolder.h"

#include <memory>
#include <optional>

namespace korvel {

class WebProfile;
class WebEngineRenderer;

// The program's page renderer: the browser profile, and with it the engine's processes,
// are made when the first page is drawn, so a run that draws no page never starts them.
// Needs a QApplication made with Qt::AA_ShareOpenGLContexts.
//
// As root with the engine's sandbox on, the advice goes to standard error once, when this
// is made, and every drawing fails with the profile's "can't be drawn" text.
class OnDemandWebRenderer final : public PageRenderer
{
public:
    explicit OnDemandWebRenderer(SupportFolder support);
    ~OnDemandWebRenderer() override;
    OnDemandWebRenderer(const OnDemandWebRenderer&) = delete;
    OnDemandWebRenderer& operator=(const OnDemandWebRenderer&) = delete;

    QCoro::Task<QImage> render(Request request) override;

    // Whether the engine has been started.
    bool started() const { return m_profile != nullptr; }

private:
    SupportFolder m_support;
    bool m_refused = false;
    // The renderer goes before the profile its views belong to.
    std::unique_ptr<WebProfile> m_profile;
    std::shared_ptr<WebEngineRenderer> m_renderer;
};

} // namespace korvel
