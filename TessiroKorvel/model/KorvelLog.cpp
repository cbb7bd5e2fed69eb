/*
 * Defines the lcKorvel category declared in the header, logged under "Korvel".
 */
#include "TessiroKorvel/model/KorvelLog.h"

namespace korvel {

Q_LOGGING_CATEGORY(lcKorvel, "Korvel")

} // namespace korvel
