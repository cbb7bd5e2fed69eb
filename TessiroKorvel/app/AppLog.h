#pragma once

#include <QLoggingCategory>

// The central model's log ("Korvel"): activity lines and what the scheduler does.
Q_DECLARE_LOGGING_CATEGORY(lcAppModel)
// The update pipeline's log ("Korvel.Update").
Q_DECLARE_LOGGING_CATEGORY(lcAppUpdate)
