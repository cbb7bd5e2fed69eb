#pragma once

#include <QLoggingCategory>
#include <QString>

// The program's log areas; every message goes to one of these.
Q_DECLARE_LOGGING_CATEGORY(lcKorvel)
Q_DECLARE_LOGGING_CATEGORY(lcFrame)
Q_DECLARE_LOGGING_CATEGORY(lcHomeKit)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)

namespace korvel::log {

// Routes Qt messages to the systemd journal when our stderr is connected to it,
// else to standard error. Call once, early in main().
void installHandler();

// User data (titles, names, addresses, URLs) is shown only with debug logging on.
void setDebugLogging(bool on);
bool debugLogging();
QString redact(const QString& userData);

} // namespace korvel::log
