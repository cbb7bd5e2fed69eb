#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QString>

namespace korvel {

// A person's name on a coloured capsule; names past 14 characters are cut to 13 and "…".
layout::View NameTag(const QString& name, const QString& colorHex, double scale);
QString nameTagText(const QString& name);

} // namespace korvel
