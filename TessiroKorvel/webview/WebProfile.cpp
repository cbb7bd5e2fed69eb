/*
 * Decides whether the web engine may start in this process and, if it may, builds the shared
 * persistent profile under the support folder. rootProblem() is a pure check on the effective user
 * id, the sandbox variable, the engine's flags and the command-line arguments; rootProblemHere()
 * gathers those from the process, and the constructor leaves the profile null when it reports a
 * problem.
 */
#include "TessiroKorvel/webview/WebProfile.h"

#include "TessiroKorvel/web/WebLog.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <cstdio>
#include <unistd.h>

namespace korvel {

std::optional<QString> WebProfile::rootProblem(
    unsigned euid, bool sandboxOffVariable, const QString& chromiumFlags, const QStringList& arguments)
{
    if (euid != 0 || sandboxOffVariable)
        return std::nullopt;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    // The flags are split on spaces with empty parts skipped, so "--foo  --no-sandbox" counts;
    // among the arguments only an exact "--no-sandbox" counts.
    if (chromiumFlags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(noSandbox) || arguments.contains(noSandbox))
        return std::nullopt;
    return QStringLiteral(
        "Korvel is running as root. Its web-page engine (Qt WebEngine) refuses to run as root with its sandbox on,\n"
        "so web-page cards won't be drawn and the sign-in browser stays empty.\n"
        "Start Korvel as your own user instead. Only if you must run it as root, set QTWEBENGINE_DISABLE_SANDBOX=1\n"
        "in its environment to let the engine run without its sandbox.\n");
}

std::optional<QString> WebProfile::rootProblemHere()
{
    const bool sandboxOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    // Without a QCoreApplication instance the arguments are taken as empty, so only the
    // environment can lift the problem.
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList {};
    return rootProblem(unsigned(geteuid()), sandboxOff, qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"), arguments);
}

WebProfile::WebProfile(const SupportFolder& support)
{
    if (std::optional<QString> problem = rootProblemHere()) {
        std::fputs(problem->toLocal8Bit().constData(), stderr);
        qCWarning(lcWeb) << "The web-page engine is off: running as root with its sandbox on";
        // Returning here leaves m_profile null, which profile() hands out as no profile.
        return;
    }
    const QString folder = support.subfolder(QStringLiteral("WebEngine"));
    m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("korvel"));
    m_profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    m_profile->setCachePath(folder + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // No sound or video starts by itself, in the hidden pages or the sign-in window.
    m_profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
}

WebProfile::~WebProfile() = default;

QString WebProfile::unavailableText()
{
    return QStringLiteral("web pages can't be drawn while Korvel runs as root (see its standard error)");
}

} // namespace korvel
