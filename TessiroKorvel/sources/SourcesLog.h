#pragma once

#include <QLoggingCategory>

namespace korvel {

// The data sources log under the program's main category ("Korvel").
Q_DECLARE_LOGGING_CATEGORY(lcSources)

} // namespace korvel
