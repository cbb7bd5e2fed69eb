#pragma once

#include <QLoggingCategory>

namespace korvel {

// The program's main log ("Korvel"): settings, bookkeeping, the central model.
Q_DECLARE_LOGGING_CATEGORY(lcKorvel)

} // namespace korvel
