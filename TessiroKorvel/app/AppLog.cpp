#include "TessiroKorvel/app/AppLog.h"

Q_LOGGING_CATEGORY(lcAppModel, "Korvel")
Q_LOGGING_CATEGORY(lcAppUpdate, "Korvel.Update")
