// A large subscribed calendar: 5,000 events, 500 of them repeating (weekdays, ordinals of the
// month, yearly days, extra and excluded dates, zones of the database and of the feed itself),
// read and expanded over the nine days the command line and the settings window ask for.

#include "TessiroKorvel/sources/ICSFeed.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time as fractional seconds, for summing read and expand times across
// iterations.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ten rules used in turn by the repeating events: event i takes rules[(i / 10) % 10], so event 0
// gets the first, event 90 the tenth and event 100 the first again, giving 50 events per rule.
const char* const rules[] = {
    "FREQ=DAILY",
    "FREQ=WEEKLY;BYDAY=MO,WE,FR",
    "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;WKST=SU",
    "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
    "FREQ=MONTHLY;BYDAY=1MO,3MO",
    "FREQ=MONTHLY;BYDAY=-1FR",
    "FREQ=MONTHLY;BYMONTHDAY=1,15,-1",
    "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
    "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
    "FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU",
};

// Builds the whole feed text in memory; the VTIMEZONE block defines the custom zone that events at
// zone index 2 refer to by name.
QByteArray bigFeed()
{
    QByteArray feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Korvel bench//EN\r\n"
                      "BEGIN:VTIMEZONE\r\nTZID:Custom Eastern\r\n"
                      "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
                      "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
                      "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                      "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // Zones cycle by i % 4; repeating events have i a multiple of 10, so i % 4 is only 0 or 2 and
    // they use just the first and third zone, while single events use all four.
    const char* const zones[] = { "Europe/Berlin", "America/New_York", "Custom Eastern", "W. Europe Standard Time" };
    for (int i = 0; i < 5000; ++i) {
        const QByteArray zone = zones[i % 4];
        feed += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(i) + "@bench\r\nSUMMARY:Event number "
            + QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 40) + "\r\n";
        if (i % 10 == 0) {
            // Repeating since some year between 1990 and 2025.
            const int year = 1990 + i % 36;
            feed += "DTSTART;TZID=" + zone + ":" + QByteArray::number(year) + "0105T083000\r\n";
            feed += "DURATION:PT1H\r\nRRULE:" + QByteArray(rules[(i / 10) % 10]) + "\r\n";
            // Every repeating event drops its 11 March 2026 occurrence and every third one (i % 30
            // == 0) gains an extra one on 14 March, both inside the window.
            feed += "EXDATE;TZID=" + zone + ":20260311T083000\r\n";
            if (i % 30 == 0)
                feed += "RDATE;TZID=" + zone + ":20260314T120000\r\n";
        } else {
            // Single events over a year around the window, a few all-day.
            const int day = i % 365;
            const QByteArray date = QDate(2025, 9, 1).addDays(day).toString(u"yyyyMMdd").toLatin1();
            if (i % 7 == 0) {
                // All-day events carry a plain date and no end.
                feed += "DTSTART;VALUE=DATE:" + date + "\r\n";
            } else {
                feed += "DTSTART;TZID=" + zone + ":" + date + "T100000\r\n";
                feed += "DTEND;TZID=" + zone + ":" + date + "T113000\r\n";
            }
        }
        feed += "END:VEVENT\r\n";
    }
    return feed + "END:VCALENDAR\r\n";
}

// Reading (unfolding, decoding, events, zones) against expanding (rules, window, events the
// cards draw), timed in the same run.
void BM_BigFeedNineDays(benchmark::State& state)
{
    // Built before the loop so making the text never counts in the timings.
    const QByteArray body = bigFeed();
    const Moment from = Moment::fromUnix(1773010800); // 9 March 2026, 00:00 in Berlin
    // The window is 777,600 seconds, 9 × 86,400.
    const Moment to = from.plusSeconds(777600);
    ICSSubscription subscription;
    double readSeconds = 0;
    double expandSeconds = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        const auto readStart = Clock::now();
        // The dereference requires the body to decode to text; the read time covers decoding and
        // parsing, the expand time covers occurrences and conversion to dashboard events.
        const std::optional<QString> text = ICSFeed::feedText(body);
        const std::vector<ICSFeed::Item> items = ICSFeed::parse(*text);
        const double read = secondsSince(readStart);
        const auto expandStart = Clock::now();
        const std::vector<DashEvent> dashEvents = ICSFeed::events(subscription, ICSFeed::occurrences(items, from, to));
        const double expand = secondsSince(expandStart);
        benchmark::DoNotOptimize(dashEvents);
        // Kept from the last pass only; every pass reads the same feed and window.
        events = dashEvents.size();
        readSeconds += read;
        expandSeconds += expand;
        // Manual time is read plus expand, so the reported time is the whole feed.
        state.SetIterationTime(read + expand);
    }
    const double n = double(state.iterations());
    state.counters["events"] = double(events);
    state.counters["read_ms"] = readSeconds / n * 1000;
    state.counters["expand_ms"] = expandSeconds / n * 1000;
    state.counters["feed_ms"] = (readSeconds + expandSeconds) / n * 1000;
    // Events per second over the total time: 300 events, 10 iterations and 0.5 s in all give
    // 6,000.
    state.counters["events_per_s"] = expandSeconds > 0 ? double(events) * n / (readSeconds + expandSeconds) : 0;
    state.counters["expand/read"] = readSeconds > 0 ? expandSeconds / readSeconds : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Turns off the category's debug messages for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("Korvel.debug=false"));
    benchmark::RegisterBenchmark("BigFeedNineDays", BM_BigFeedNineDays)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
