/*
 * Turns a pace into the label shown for it: the two named cases get fixed words, the numeric ones
 * their raw text plus " min".
 */
#include "TessiroKorvel/model/AppleTVPace.h"

namespace korvel {

QString AppleTVPace::label() const
{
    switch (value()) {
    case tv:
        return QStringLiteral("As set on the TV");
    case automatic:
        return QStringLiteral("Auto");
    case one:
    case five:
    case ten:
    case thirty:
        // For example, five has raw text "5", giving "5 min".
        return rawValueString() + QStringLiteral(" min");
    }
    return rawValueString();
}

} // namespace korvel
