#pragma once

#include <QLoggingCategory>

namespace vantrel {

// The Frame TV library's messages ("Vantrel").
Q_DECLARE_LOGGING_CATEGORY(lcVantrel)

} // namespace vantrel
