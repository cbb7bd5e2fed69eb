#pragma once

#include "TessiroKorvel/webview/WebEngineRenderer.h"
#include "TessiroKorvel/webview/WebProfile.h"
#include "TessiroKorvel/webview/tests/PageServer.h"
#include "platform/testing/RunTask.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace korvel::testing {

// One profile, renderer and page server per test process: the engine's start is the
// slow part, and every drawing makes a fresh view anyway.
class WebViewFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Views close by deleteLater; they must be gone before the profile.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            drainEvents();
        }
    }

    // The widgets still alive, once closed views had their turn to go.
    static int openWidgets()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            drainEvents();
        }
        return int(QApplication::allWidgets().size());
    }

    // The program's own settle time: the engine's first frame may take that long to
    // reach the view.
    static PageRenderer::Request request(QUrl url, std::chrono::milliseconds settle = std::chrono::seconds(2),
        std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        PageRenderer::Request r;
        r.url = std::move(url);
        r.settle = settle;
        r.limit = limit;
        return r;
    }

    QTemporaryDir dir;
    PageServer server;
    WebProfile profile { SupportFolder::at(dir.path()) };
    std::shared_ptr<WebEngineRenderer> renderer = std::make_shared<WebEngineRenderer>(profile);
};

} // namespace korvel::testing
