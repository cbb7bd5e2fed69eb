/*
 * Builds the list of every style but web once, on the first call, in the order of allCases, and
 * returns that same list each time after.
 */
#include "TessiroKorvel/model/GlanceStyle.h"

namespace korvel {

const std::vector<GlanceStyle>& GlanceStyle::nonWebStyles()
{
    static const std::vector<GlanceStyle> styles = [] {
        std::vector<GlanceStyle> all;
        for (GlanceStyle style : allCases()) {
            if (style != web)
                all.push_back(style);
        }
        return all;
    }();
    return styles;
}

} // namespace korvel
