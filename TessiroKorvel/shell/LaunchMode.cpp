/*
 * Scans every argument, index 0 included, for an exact "--cli", skipping null entries.
 */
#include "TessiroKorvel/shell/LaunchMode.h"

#include <cstring>

namespace korvel {

LaunchMode launchMode(int argc, const char* const* argv)
{
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--cli") == 0)
            return LaunchMode::commandLine;
    }
    return LaunchMode::application;
}

} // namespace korvel
