// The calendar feed reader: a fetched body to text, its events, their occurrences over nine
// days and the events the cards draw.
#include "FuzzMain.h"
#include "TessiroKorvel/sources/ICSFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace korvel;
    fuzz::quietLogs();
    // Every feed the fetch accepts holds this line; without it the reader would stop at once.
    const std::optional<QString> text = ICSFeed::feedText("BEGIN:VCALENDAR\r\n" + fuzz::bytes(data, size));
    if (!text)
        __builtin_trap();
    (void)ICSFeed::calendarName(*text);
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(*text);
    if (items.size() > std::size_t(ICSFeed::maxItems))
        __builtin_trap();
    const Moment from = Moment::fromUnix(1772323200); // 1 March 2026
    const Moment to = from.plusSeconds(777600);
    const std::vector<ICSFeed::Occurrence> occurrences = ICSFeed::occurrences(items, from, to);
    if (occurrences.size() > std::size_t(ICSFeed::maxOccurrences))
        __builtin_trap();
    for (const ICSFeed::Occurrence& occurrence : occurrences) {
        if (!(occurrence.start < to) || occurrence.end < occurrence.start)
            __builtin_trap(); // outside the window, or ends before it starts
    }
    (void)ICSFeed::events(ICSSubscription(), occurrences);
    return 0;
}
