/*
 * Mirrors an attached web view's back history, loading flag and address into cached values,
 * emitting each change signal only when its value really differs. load() holds an address until
 * attach() supplies the view; attach() then wires the page's navigation signals to sync(), which
 * reads all three again.
 */
#include "TessiroKorvel/webview/SignInPage.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace korvel {

void SignInPage::load(const QUrl& address)
{
    if (m_view)
        m_view->load(address);
    else
        m_pending = address;
}

void SignInPage::attach(QWebEngineView* view)
{
    m_view = view;
    QWebEnginePage* page = view->page();
    connect(page, &QWebEnginePage::loadingChanged, this, [this] { sync(); });
    connect(page, &QWebEnginePage::urlChanged, this, [this] { sync(); });
    // std::exchange clears the held address as it is taken, so it is loaded once only.
    if (std::optional<QUrl> pending = std::exchange(m_pending, std::nullopt))
        view->load(*pending);
}

void SignInPage::sync()
{
    if (!m_view)
        return;
    const bool canGoBack = m_view->history()->canGoBack();
    if (canGoBack != m_canGoBack) {
        m_canGoBack = canGoBack;
        emit canGoBackChanged();
    }
    const bool loading = m_view->page()->isLoading();
    if (loading != m_loading) {
        m_loading = loading;
        emit loadingChanged();
    }
    const QUrl current = m_view->url();
    const std::optional<QString> url
        = current.isEmpty() ? std::nullopt : std::optional<QString>(current.toString(QUrl::FullyEncoded));
    if (url != m_url) {
        m_url = url;
        emit urlChanged();
    }
}

} // namespace korvel
