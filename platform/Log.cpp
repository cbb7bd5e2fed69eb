/*
 * Formats each Qt message once and sends it either to the systemd journal, with its priority,
 * identifier and category as fields, or to standard error. installHandler chooses the destination
 * and must run before messages arrive. A separate flag decides whether redact() lets user data
 * through.
 */
#include "Log.h"

#include <atomic>
#include <cstdio>
#include <systemd/sd-journal.h>

#include <QByteArray>

Q_LOGGING_CATEGORY(lcPlatform, "Platform")

namespace korvel::log {
namespace {

std::atomic_bool g_debug { false };
std::atomic_bool g_journal { false };
// Set once before the handler is installed, read only after.
QByteArray g_journalIdentifier;

// Qt's levels as syslog priorities: debug 7, info 6, warning 4, critical 3, fatal 2; anything else
// counts as info.
int journalPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 7;
    case QtInfoMsg:
        return 6;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 2;
    }
    return 6;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArrayLiteral("default");
    const QByteArray text = message.toUtf8();
    if (g_journal) {
        sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%d", journalPriority(type), "SYSLOG_IDENTIFIER=%s",
            g_journalIdentifier.constData(), "KORVEL_CATEGORY=%s", category.constData(), nullptr);
    } else {
        std::fprintf(stderr, "%s: %s\n", category.constData(), text.constData());
        std::fflush(stderr);
    }
    // A fatal message ends the process only after it has been written.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void installHandler(const QByteArray& journalIdentifier)
{
    // Both globals are set before the handler is installed, so it never sees them half set.
    g_journalIdentifier = journalIdentifier;
    // systemd sets JOURNAL_STREAM for services whose stderr it collects.
    g_journal = !qEnvironmentVariableIsEmpty("JOURNAL_STREAM");
    qInstallMessageHandler(handle);
}

void setDebugLogging(bool on)
{
    g_debug = on;
}

bool debugLogging()
{
    return g_debug;
}

QString redact(const QString& userData)
{
    return g_debug ? userData : QStringLiteral("<private>");
}

} // namespace korvel::log
