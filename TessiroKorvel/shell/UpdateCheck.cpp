/*
 * Checks for a newer release by fetching a small JSON manifest through the injected HttpClient and
 * validating it into a Release. It publishes availability, checking state, error and last-check
 * time through setters that emit only when the value really changes. startDaily runs a loop of
 * quiet checks a day apart on the injected clock. The loop stops when its token is cancelled,
 * which the destructor also does. Version, build and manifest address come from compile-time
 * macros.
 */
#include "TessiroKorvel/shell/UpdateCheck.h"

#include "TessiroKorvel/app/AppLog.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/SourceFailure.h"
#include "platform/Async.h"
#include "platform/JsonCodec.h"
#include "platform/JsonError.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <stdexcept>

#ifndef KORVEL_VERSION
// Each macro is empty when the build defines none. shortVersion is then empty, currentBuild parses
// to 0, and manifestUrl is an empty, invalid QUrl that isAllowedManifest rejects.
#define KORVEL_VERSION ""
#endif
#ifndef KORVEL_BUILD
#define KORVEL_BUILD ""
#endif
#ifndef KORVEL_RELEASE_MANIFEST
#define KORVEL_RELEASE_MANIFEST ""
#endif

namespace korvel {

namespace {

// Accepts only a strictly parsed https address with a host, and names the key in every error so
// parseManifest's message says which field failed.
QUrl httpsUrl(const Json& value, const char* key)
{
    if (!value.is_string())
        throw std::runtime_error(std::string("\"") + key + "\" isn't a text");
    const QUrl url(QString::fromStdString(value.get<std::string>()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw std::runtime_error(std::string("\"") + key + "\" isn't a web address");
    if (url.scheme() != QStringLiteral("https"))
        throw std::runtime_error(std::string("\"") + key + "\" isn't an https address");
    return url;
}

} // namespace

UpdateCheck::UpdateCheck(Environment environment, QObject* parent)
    : QObject(parent)
    , m_env(std::move(environment))
{
}

UpdateCheck::~UpdateCheck()
{
    if (m_daily)
        m_daily->cancel();
}

QString UpdateCheck::shortVersion()
{
    return QStringLiteral(KORVEL_VERSION);
}

qint64 UpdateCheck::currentBuild()
{
    return parseBuild(QStringLiteral(KORVEL_BUILD));
}

QUrl UpdateCheck::manifestUrl()
{
    return QUrl(QStringLiteral(KORVEL_RELEASE_MANIFEST));
}

qint64 UpdateCheck::parseBuild(const QString& text)
{
    // The full-match pattern decides what counts as a build. For example, "42" gives 42, "-3"
    // gives -3, "4.2" or " 42" give 0, and a digit string too large for qint64 fails toLongLong
    // and also gives 0.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 build = text.toLongLong(&ok, 10);
    return ok ? build : 0;
}

bool UpdateCheck::isAllowedManifest(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return !url.host().isEmpty();
    // Plain http needs a literal loopback IP as its host. A name such as localhost doesn't parse
    // as an address, so host.isNull() rejects it.
    const QHostAddress host(url.host());
    return url.scheme() == QStringLiteral("http") && !host.isNull() && host.isLoopback();
}

UpdateCheck::Release UpdateCheck::parseManifest(const QByteArray& body)
{
    Json json;
    try {
        json = parseJson(body);
    } catch (const JsonError& error) {
        throw std::runtime_error(error.description().toStdString());
    }
    if (!json.is_object())
        throw std::runtime_error("the manifest isn't a JSON object");
    Release release;
    const auto version = json.find("version");
    if (version == json.end() || !version->is_string())
        throw std::runtime_error("the manifest has no \"version\" text");
    release.version = QString::fromStdString(version->get<std::string>());
    const auto build = json.find("build");
    if (build == json.end() || !(build->is_number_integer()))
        throw std::runtime_error("the manifest's \"build\" isn't a whole number");
    // An unsigned build above qint64's maximum is clamped to that maximum instead of wrapping
    // negative, so a huge build still compares as newer.
    release.build = build->is_number_unsigned() ? qint64(std::min<std::uint64_t>(
                        build->get<std::uint64_t>(), std::uint64_t(std::numeric_limits<qint64>::max())))
                                                : build->get<qint64>();
    const auto url = json.find("url");
    if (url == json.end())
        throw std::runtime_error("the manifest has no \"url\"");
    release.url = httpsUrl(*url, "url");
    const auto page = json.find("page");
    // page is optional and may be null, but when present it must pass the same https check as url.
    if (page != json.end() && !page->is_null())
        release.page = httpsUrl(*page, "page");
    return release;
}

QCoro::Task<> UpdateCheck::check(bool quiet)
{
    if (m_checking)
        co_return;
    // After the await, the guard tells whether this object was destroyed while the request ran; in
    // that case nothing below runs.
    QPointer<UpdateCheck> guard(this);
    setChecking(true);
    setError(std::nullopt);

    const QUrl manifest = m_env.manifest;
    std::optional<Release> release;
    QString failure;
    try {
        if (!isAllowedManifest(manifest))
            throw std::runtime_error("the release manifest isn't an https address");
        HttpClient::Request request;
        request.url = manifest;
        request.limits.total = limit;
        request.limits.idle = limit;
        request.limits.maxBytes = 64 * 1024;
        std::shared_ptr<HttpClient> http = m_env.http;
        const HttpClient::Response response = co_await http->get(request);
        if (response.status < 200 || response.status > 299)
            throw std::runtime_error("the server answered " + std::to_string(response.status));
        release = parseManifest(response.body);
    } catch (const SourceFailure& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!guard)
        co_return;

    if (release) {
        const qint64 current = m_env.currentBuild;
        // Only a strictly larger build becomes available. For example, manifest build 120 against
        // current 118 offers it, while 118 against 118 clears it.
        setAvailable(release->build > current ? release : std::nullopt);
        qCInfo(lcUpdate, "newest %s (%lld); this is %lld", qUtf8Printable(release->version),
            static_cast<long long>(release->build), static_cast<long long>(current));
    } else {
        setAvailable(std::nullopt);
        // A quiet failure still clears availability and updates lastChecked, but leaves error as
        // it was reset at the start, empty.
        if (!quiet)
            setError(QStringLiteral("Couldn't reach ") + manifest.host() + QStringLiteral(": ") + failure);
        qCInfo(lcUpdate, "check failed: %s", qUtf8Printable(failure));
    }
    setChecking(false);
    m_lastChecked = QDateTime::currentDateTimeUtc();
    emit lastCheckedChanged();
}

void UpdateCheck::startDaily()
{
    if (m_env.storeCopy)
        return;
    if (m_daily)
        m_daily->cancel();
    // Cancelling the old token before replacing it keeps at most one daily loop alive across
    // repeated calls.
    m_daily = CancelToken();
    // The task is not awaited. It runs on its own with a QPointer, so it stops once this object is
    // gone, and with its own copy of the token.
    runDaily(QPointer(this), *m_daily, m_env.clock);
}

QCoro::Task<> UpdateCheck::runDaily(QPointer<UpdateCheck> check, CancelToken stop, std::shared_ptr<Clock> clock)
{
    while (check && !stop.isCancelled()) {
        co_await check->check(true);
        try {
            // A Cancelled thrown by the wait ends the loop. The while condition also stops it
            // between rounds once the token is cancelled or the object is gone.
            co_await sleep(clock, day, stop);
        } catch (const Cancelled&) {
            co_return;
        }
    }
}

void UpdateCheck::openDownload()
{
    if (!m_available || !m_env.openUrl)
        return;
    const QUrl target = m_available->page.value_or(m_available->url);
    // Checked when the manifest was read; checked again at the door.
    if (target.scheme() != QStringLiteral("https"))
        return;
    m_env.openUrl(target);
}

void UpdateCheck::setAvailable(const std::optional<Release>& release)
{
    if (release == m_available)
        return;
    m_available = release;
    emit availableChanged();
}

void UpdateCheck::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void UpdateCheck::setError(const std::optional<QString>& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace korvel
