#pragma once

#include "TessiroKorvel/web/PageRenderer.h"
#include "platform/Clock.h"

#include <memory>

namespace korvel {

class WebProfile;

// Draws pages with Qt WebEngine in a view that is never shown: the view is the
// snapshot's size and zoomed so that the page lays out at `Request::page` CSS
// pixels. Every drawing gets a fresh view, closed on every way out, so a page that
// hung or a renderer process that crashed leaves nothing behind for the next one.
//
// Failures (PageError): the main frame's HTTP status of 400 or more ("the site
// answered 404"), the engine's network errors, a crashed renderer process ("the page
// crashed while loading"), no end of the load within the limit (timedOut), an empty
// snapshot (noPicture). A failure of a sub-frame never fails the drawing.
class WebEngineRenderer : public PageRenderer
{
public:
    explicit WebEngineRenderer(const WebProfile& profile, std::shared_ptr<Clock> clock = systemClock());

    QCoro::Task<QImage> render(Request request) override;

private:
    const WebProfile& m_profile;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvel
