#pragma once

#include "platform/Log.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace korvel {

// Replaces the file at `path` with `data` in one step: a reader (or a crash) sees the
// whole old file or the whole new one, never a mix. A failure (a full disk included)
// is logged to `category`, leaves the old file as it was, and returns false.
// `modified`, when given, becomes the new file's modification time.
bool writeFileAtomically(const QString& path, const QByteArray& data, const QLoggingCategory& category = lcPlatform(),
    std::optional<QDateTime> modified = std::nullopt);

} // namespace korvel
