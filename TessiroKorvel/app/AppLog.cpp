/*
 * Defines the two logging categories that AppLog.h declares, once for the whole program.
 */
#include "TessiroKorvel/app/AppLog.h"

namespace korvel {

// The quoted names are what Qt logging rules match to turn these categories on or off.
Q_LOGGING_CATEGORY(lcApp, "Korvel")
Q_LOGGING_CATEGORY(lcUpdate, "Korvel.Update")

} // namespace korvel
