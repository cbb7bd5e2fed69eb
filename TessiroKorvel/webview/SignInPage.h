#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <optional>

namespace korvel {

// The state of the sign-in browser's page: whether it can go back, whether it is
// loading, and the address shown, read again at every navigation event. An address
// asked for before the view exists waits until attach().
class SignInPage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QWebEngineView* view() const { return m_view; }
    bool canGoBack() const { return m_canGoBack; }
    bool loading() const { return m_loading; }
    std::optional<QString> url() const { return m_url; }

    void load(const QUrl& address);
    void attach(QWebEngineView* view);
    void sync();

signals:
    void canGoBackChanged();
    void loadingChanged();
    void urlChanged();

private:
    QPointer<QWebEngineView> m_view;
    bool m_canGoBack = false;
    bool m_loading = false;
    std::optional<QString> m_url;
    std::optional<QUrl> m_pending;
};

} // namespace korvel
