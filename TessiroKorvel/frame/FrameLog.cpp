/*
 * Defines the category behind all Frame log output.
 */
#include "TessiroKorvel/frame/FrameLog.h"

namespace korvel {

Q_LOGGING_CATEGORY(lcFrame, "Korvel.Frame")

} // namespace korvel
