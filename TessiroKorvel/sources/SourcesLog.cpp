/*
 * Defines the lcSources logging category under the name "Korvel".
 */
#include "TessiroKorvel/sources/SourcesLog.h"

namespace korvel {

Q_LOGGING_CATEGORY(lcSources, "Korvel")

} // namespace korvel
