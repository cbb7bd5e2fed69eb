/*
 * Turns libical's error handling non-fatal, exactly once per process, whichever caller arrives
 * first.
 */
#include "TessiroKorvel/sources/Libical.h"

#include <mutex>

namespace korvel::libical {

void setUp()
{
    static std::once_flag once;
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

} // namespace korvel::libical
