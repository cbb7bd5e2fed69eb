#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

// This library's own messages ("Platform"). Every other library and area of the
// program declares its own category next to its code.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace korvel::log {

// Routes Qt messages to the systemd journal, under `journalIdentifier` (its
// SYSLOG_IDENTIFIER), when our stderr is connected to it, else to standard error.
// Call once, early in main().
void installHandler(const QByteArray& journalIdentifier);

// User data (titles, names, addresses, URLs) is shown only with debug logging on.
void setDebugLogging(bool on);
bool debugLogging();
QString redact(const QString& userData);

} // namespace korvel::log
