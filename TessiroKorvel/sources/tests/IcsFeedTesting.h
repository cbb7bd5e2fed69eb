#pragma once

#include "TessiroKorvel/sources/ICSFeed.h"
#include "platform/LocalCalendar.h"

#include <QDateTime>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvel::testing {

// A feed with one calendar around the given lines (events, zones), CRLF line ends.
inline QString feedOf(std::initializer_list<const char*> lines)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Korvel tests//EN\r\n");
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text + QStringLiteral("END:VCALENDAR\r\n");
}

inline Moment utc(const char* iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// "1997-09-02 09:00 -04:00": a moment as the wall clock of `zone` reads it, with the offset.
inline std::string wallText(Moment moment, const char* zone)
{
    return LocalCalendar(QString::fromLatin1(zone), QStringLiteral("en_US"))
        .formatPattern(moment, QStringLiteral("yyyy-MM-dd HH:mm xxx"))
        .toStdString();
}

// The starts of the feed's occurrences in [from, to), as `zone` reads them.
inline std::vector<std::string> startsIn(const QString& feed, Moment from, Moment to, const char* zone)
{
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(feed);
    std::vector<std::string> lines;
    for (const ICSFeed::Occurrence& occurrence : ICSFeed::occurrences(items, from, to))
        lines.push_back(wallText(occurrence.start, zone));
    return lines;
}

} // namespace korvel::testing
