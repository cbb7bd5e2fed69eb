#pragma once

#include "platform/Log.h"

#include <QByteArray>
#include <QString>

namespace korvel {

// Replaces the file at `path` with `data` in one step: a reader (or a crash) sees the
// whole old file or the whole new one, never a mix. A failure is logged to `category`,
// leaves the old file as it was, and returns false.
bool writeFileAtomically(const QString& path, const QByteArray& data, const QLoggingCategory& category = lcPlatform());

} // namespace korvel
