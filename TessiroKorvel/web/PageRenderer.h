#pragma once

#include <QImage>
#include <QSizeF>
#include <QUrl>
#include <chrono>

#include <qcoro/qcorotask.h>

namespace korvel {

// Draws one web page off screen. Implemented by the browser engine in the program
// and by fakes in tests, so the card service and its callers need no display.
class PageRenderer
{
public:
    struct Request
    {
        QUrl url;
        QSizeF page { 1920, 1080 }; // CSS pixels the page lays out in
        int snapshotWidth = 3840; // pixels of the picture's width
        std::chrono::milliseconds settle { 2000 }; // after the load ends, for late scripts
        std::chrono::milliseconds limit { 20000 }; // the whole drawing
    };

    virtual ~PageRenderer() = default;
    // Throws PageError. Main thread only; several drawings may run at once.
    virtual QCoro::Task<QImage> render(Request request) = 0;
};

} // namespace korvel
