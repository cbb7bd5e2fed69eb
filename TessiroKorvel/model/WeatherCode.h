#pragma once

#include <QString>

namespace korvel {

// WMO weather interpretation codes, whichever provider filled the report.
// Any integer is accepted; unknown codes get a dash and a question mark.
QString weatherCodeText(int code);
QString weatherSymbolName(int code, bool isDay);

} // namespace korvel
