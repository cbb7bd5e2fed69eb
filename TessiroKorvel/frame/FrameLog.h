#pragma once

#include <QLoggingCategory>

namespace korvel {

// The Frame screens' log ("Korvel.Frame").
Q_DECLARE_LOGGING_CATEGORY(lcFrame)

} // namespace korvel
