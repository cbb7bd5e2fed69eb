#pragma once

#include <QLoggingCategory>

namespace korvel {

// The web-page cards' log ("Korvel.Web").
Q_DECLARE_LOGGING_CATEGORY(lcWeb)

} // namespace korvel
