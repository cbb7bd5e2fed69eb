#pragma once

#include <QLoggingCategory>

namespace korvel {

// Card drawing logs under the program's main category ("Korvel").
Q_DECLARE_LOGGING_CATEGORY(lcLayout)

} // namespace korvel
