#pragma once

#include "platform/Moment.h"

#include <QString>
#include <QUuid>

namespace korvel {

// One line of the activity log, shown in the General tab and printed by the command line.
struct ActivityLine
{
    QUuid id;
    Moment date;
    QString text;
    bool isError = false;

    bool operator==(const ActivityLine&) const = default;
};

} // namespace korvel
