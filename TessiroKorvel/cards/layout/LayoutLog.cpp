/*
 * Defines the logging category declared in the header.
 */
#include "TessiroKorvel/cards/layout/LayoutLog.h"

namespace korvel {

Q_LOGGING_CATEGORY(lcLayout, "Korvel")

} // namespace korvel
