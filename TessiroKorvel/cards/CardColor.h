#pragma once

#include <QColor>
#include <QStringView>

namespace korvel {

// Reads a "#RRGGBB" colour text leniently: spaces and tabs around it and one leading "#"
// are dropped, the rest is read as a base-16 number of which the low 24 bits are red,
// green and blue. Anything unreadable draws grey #888888.
QColor colorFromHex(QStringView text);

} // namespace korvel
