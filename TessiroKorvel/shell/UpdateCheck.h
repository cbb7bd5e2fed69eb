#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "platform/CancelToken.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvel {

class HttpClient;

// Whether a newer build of the program is out: once a day, and whenever the user asks, it
// fetches the maker's small JSON release manifest and compares its build with this copy's.
// Main thread only; one check at a time (a check asked for while one runs is dropped).
//
// The manifest comes only over https (a loopback address may serve a test), and a release
// whose download or page is not https is taken for an unreadable manifest: the program never
// sends the user to a plain-http download.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    struct Release
    {
        QString version;
        qint64 build = 0;
        QUrl url;
        std::optional<QUrl> page;
        bool operator==(const Release&) const = default;
    };

    struct Environment
    {
        QUrl manifest; // the build setting, or a loopback server in a test
        qint64 currentBuild = 0;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<HttpClient> http;
        std::function<void(const QUrl&)> openUrl; // the default browser
        bool storeCopy = false; // a copy that updates through a store runs no daily loop
    };

    static constexpr std::chrono::seconds limit { 15 };
    static constexpr std::chrono::hours day { 24 };

    explicit UpdateCheck(Environment environment, QObject* parent = nullptr);
    ~UpdateCheck() override;

    const std::optional<Release>& available() const { return m_available; }
    bool checking() const { return m_checking; }
    const std::optional<QDateTime>& lastChecked() const { return m_lastChecked; }
    const std::optional<QString>& error() const { return m_error; }

    // A quiet check (the daily one) keeps its failure out of `error`.
    QCoro::Task<> check(bool quiet);
    // Checks now and then a day after each check ended.
    void startDaily();
    bool runsDaily() const { return m_daily.has_value(); }
    // Opens the newer release's page, else its download; nothing without one.
    void openDownload();

    // The manifest's release; throws std::runtime_error with the reason it cannot be read.
    static Release parseManifest(const QByteArray& body);
    // This copy's version and build, from the build settings.
    static QString shortVersion();
    static qint64 currentBuild();
    // A build number as text: a decimal integer, a leading sign allowed; 0 otherwise.
    static qint64 parseBuild(const QString& text);
    // The manifest address of this build.
    static QUrl manifestUrl();
    // https, or plain http to a loopback address.
    static bool isAllowedManifest(const QUrl& url);

signals:
    void availableChanged();
    void checkingChanged();
    void lastCheckedChanged();
    void errorChanged();

private:
    void setAvailable(const std::optional<Release>& release);
    void setChecking(bool checking);
    void setError(const std::optional<QString>& error);
    static QCoro::Task<> runDaily(QPointer<UpdateCheck> check, CancelToken stop, std::shared_ptr<Clock> clock);

    Environment m_env;
    std::optional<Release> m_available;
    bool m_checking = false;
    std::optional<QDateTime> m_lastChecked;
    std::optional<QString> m_error;
    std::optional<CancelToken> m_daily;
};

} // namespace korvel
