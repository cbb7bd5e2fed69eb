#pragma once

#include <QLoggingCategory>

namespace korvel {

// The central model's log ("Korvel"): activity lines and what the scheduler does.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The update pipeline's log ("Korvel.Update").
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

} // namespace korvel
