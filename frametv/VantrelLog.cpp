/*
 * Defines the lcVantrel logging category under the name "Vantrel".
 */
#include "frametv/VantrelLog.h"

namespace vantrel {

Q_LOGGING_CATEGORY(lcVantrel, "Vantrel")

} // namespace vantrel
