/*
 * Defines the lcWeb category that WebLog.h declares for the web-page card code.
 */
#include "TessiroKorvel/web/WebLog.h"

namespace korvel {

Q_LOGGING_CATEGORY(lcWeb, "Korvel.Web")

} // namespace korvel
