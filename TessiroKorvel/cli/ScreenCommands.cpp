/*
 * Implements the "screens", "schedule" and "channel" commands, plus helpers that print a screen's
 * state, parse "--when" times and match typed words to screens and channels. screens prints, for
 * each screen, the channel its timetable wants, the channel it last showed with any error, the
 * next change, the next dashboard update and the timetable sorted by minute, and then every
 * channel. schedule gives one line per screen at a chosen moment. channel looks up a screen and a
 * channel by case-insensitive name and asks the model to switch now, reporting the screen's last
 * error when that fails.
 */
#include "TessiroKorvel/cli/ScreenCommands.h"

#include "TessiroKorvel/cli/RenderCommands.h"
#include "TessiroKorvel/model/Timetable.h"

#include <QRegularExpression>
#include <algorithm>

namespace korvel::CLI {

namespace {

QString channelName(const DashSettings& settings, const std::optional<QUuid>& id, const QString& missing)
{
    // An absent or unknown id prints the caller's placeholder instead of failing.
    const std::optional<Channel> found = settings.channelWithID(id);
    return found ? found->name : missing;
}

QString kindText(const Screen& screen)
{
    if (const FrameRef* frame = screen.kind.frameRef())
        return QStringLiteral("frame ") + frame->host;
    // Any screen that is not a Frame is treated as an Apple TV and shown with its service in curly
    // quotes, followed by its airplay text.
    const AppleTVRef* tv = screen.kind.appleTVRef();
    return QStringLiteral("apple tv \u201C") + tv->service + QStringLiteral("\u201D ") + tv->airplay;
}

QString slotText(const Slot& slot, const DashSettings& settings, const LocalCalendar& calendar, Moment today)
{
    // Only an imported timetable can hold a minute outside the day.
    QString time = QStringLiteral("?");
    // A valid minute lies in 0…1439; something like 1500 keeps the "?" and skips the label.
    if (slot.minute >= 0 && slot.minute < 24 * 60) {
        const QString label = timeLabel(slot, calendar, today);
        if (!label.isEmpty())
            time = label;
    }
    return daysLabel(slot, calendar) + QLatin1Char(' ') + time + QLatin1Char(' ')
        + channelName(settings, slot.channel, QStringLiteral("?"));
}

// Works on any container whose items have a name member, such as screens or channels.
QStringList names(const auto& items)
{
    QStringList list;
    for (const auto& item : items)
        list << item.name;
    return list;
}

} // namespace

QString nextSwitchText(Moment date, const QUuid& channelID, const DashSettings& settings, const LocalCalendar& calendar)
{
    // "EEEjmm" is a format skeleton: a short weekday plus hour and minute in the calendar's
    // locale.
    return calendar.format(date, QStringLiteral("EEEjmm")) + QStringLiteral(" -> ")
        + channelName(settings, channelID, QStringLiteral("?"));
}

void printScreens(AppModel& model, Console& console, Moment moment)
{
    const DashSettings& settings = model.settings();
    const LocalCalendar& calendar = model.calendar();
    // The channels line below is printed even when no screens exist.
    if (settings.screens.empty())
        console.print(QStringLiteral("no screens (set up the Frame or add an Apple TV)"));
    for (const Screen& screen : settings.screens) {
        console.print(screen.name + QStringLiteral(" [") + kindText(screen) + QLatin1Char(']')
            + (screen.enabled ? QString() : QStringLiteral(" (switched off)")));

        // "should show" comes from the timetable at this moment; "showing" is the last channel the
        // screen state records, which can differ.
        const std::optional<Channel> scheduled = model.channelScheduled(screen, moment);
        const ScreenState state = model.screenState(screen.id);
        QString status = QStringLiteral("  should show: ") + (scheduled ? scheduled->name : QStringLiteral("-"))
            + QStringLiteral("   showing: ") + channelName(settings, state.channelID, QStringLiteral("nothing yet"));
        if (state.lastError)
            status += QStringLiteral("   last error: ") + *state.lastError;
        console.print(status);

        if (const std::optional<ScheduleChange> next = resolveSchedule(screen, moment, calendar))
            console.print(QStringLiteral("  next: ") + nextSwitchText(next->date, next->channel, settings, calendar));
        if (const std::optional<Moment> update = model.nextUpdateDate(screen))
            console.print(
                QStringLiteral("  next dashboard update: ") + calendar.format(*update, QStringLiteral("EEEjmm")));

        // This sorts a copy, so the stored order stays untouched; stable_sort keeps slots with the
        // same minute in their saved order.
        std::vector<Slot> ordered = screen.schedule;
        std::stable_sort(
            ordered.begin(), ordered.end(), [](const Slot& a, const Slot& b) { return a.minute < b.minute; });
        QStringList texts;
        for (const Slot& slot : ordered)
            texts << slotText(slot, settings, calendar, moment);
        // The default channel is what the screen shows whenever no slot applies.
        console.print(QStringLiteral("  timetable: ")
            + (texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral("; ")))
            + QStringLiteral("; otherwise ") + channelName(settings, screen.defaultChannel, QStringLiteral("?")));
    }
    QStringList channels;
    for (const Channel& channel : settings.channels)
        channels << channel.name + QStringLiteral(" (") + channel.subtitle() + QLatin1Char(')');
    console.print(QStringLiteral("channels: ") + channels.join(QStringLiteral(", ")));
}

std::optional<Moment> parseWhen(const QString& text, Moment now, const LocalCalendar& calendar)
{
    // Local date and time with optional seconds and no zone, for example 2026-11-02T07:00.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    if (const QRegularExpressionMatch match = iso.match(text); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        const int hour = match.captured(4).toInt();
        const int minute = match.captured(5).toInt();
        const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
        // The calendar would roll 2026-02-30 over into March: such a date is no date.
        if (month >= 1 && month <= 12 && day >= 1 && hour <= 23 && minute <= 59 && second <= 59) {
            if (const std::optional<Moment> moment = calendar.date(year, month, day, hour, minute, second)) {
                const LocalCalendar::Parts parts = calendar.parts(*moment);
                if (parts.year == year && parts.month == month && parts.day == day)
                    return moment;
            }
        }
    }

    // The last word is the time, and the first word, if there is more than one, is the weekday;
    // any words in between are ignored.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    std::vector<int> numbers;
    // Empty pieces are skipped, and exactly two numeric pieces must remain: "7:05" gives hour 7
    // and minute 5.
    for (const QString& piece : words.last().split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const std::optional<int> number = parseInteger(piece))
            numbers.push_back(*number);
    if (numbers.size() != 2)
        return std::nullopt;
    const int hour = numbers[0];
    const int minute = numbers[1];
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;

    int daysAhead = 0;
    if (words.size() > 1) {
        const QString first = words.first().toLower();
        const QStringList weekdays = calendar.shortWeekdayNames();
        std::optional<int> weekday;
        // A prefix match against the locale's short names, so "monday" matches "Mon"; name index i
        // becomes weekday i+1.
        for (int i = 0; i < weekdays.size() && !weekday; ++i)
            if (!weekdays[i].isEmpty() && first.startsWith(weekdays[i].toLower()))
                weekday = i + 1;
        if (!weekday)
            return std::nullopt;
        // Counts days forward to the next such weekday. Today 3 with wanted 1 gives (1-3+7)%7 = 5
        // days ahead; the same weekday gives 0, meaning today, even if that hour has already
        // passed.
        daysAhead = (*weekday - calendar.weekday(now) + 7) % 7;
    }
    // Counting from the start of today, then setting the time, keeps the current clock time out of
    // the result.
    const std::optional<Moment> day = calendar.addingDays(calendar.startOfDay(now), daysAhead);
    if (!day)
        return std::nullopt;
    return calendar.settingTime(*day, hour, minute, 0);
}

bool screenMatches(const Screen& screen, const QString& word)
{
    // An empty word never matches, even a screen with an empty name or service.
    if (word.isEmpty())
        return false;
    if (screen.name.compare(word, Qt::CaseInsensitive) == 0)
        return true;
    // An Apple TV can also be named by its service, as printed in kindText.
    const AppleTVRef* tv = screen.kind.appleTVRef();
    return tv && tv->service.compare(word, Qt::CaseInsensitive) == 0;
}

bool channelMatches(const Channel& channel, const QString& word)
{
    return channel.name.compare(word, Qt::CaseInsensitive) == 0;
}

QCoro::Task<int> screens(CommandContext& context)
{
    printScreens(context.model, context.console, context.model.now());
    co_return 0;
}

QCoro::Task<int> schedule(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    const LocalCalendar& calendar = model.calendar();
    Moment moment = model.now();
    // Without "--when" the schedule is shown for now; a bad value prints the accepted forms and
    // returns 2.
    if (const std::optional<QString> when = context.input.option(QStringLiteral("--when"))) {
        const std::optional<Moment> parsed = parseWhen(*when, moment, calendar);
        if (!parsed) {
            console.print(QStringLiteral("--when is like \"Mon 07:00\", \"07:00\" or 2026-11-02T07:00"));
            co_return 2;
        }
        moment = *parsed;
    }
    console.print(QStringLiteral("at ") + calendar.format(moment, QStringLiteral("EEEEMMMdjmm")) + QLatin1Char(':'));
    const DashSettings& settings = model.settings();
    for (const Screen& screen : settings.screens) {
        const std::optional<Channel> scheduled = model.channelScheduled(screen, moment);
        const std::optional<ScheduleChange> next = resolveSchedule(screen, moment, calendar);
        console.print(QStringLiteral("  ") + screen.name + (screen.enabled ? QString() : QStringLiteral(" (off)"))
            + QStringLiteral(": ") + (scheduled ? scheduled->name : QStringLiteral("-")) + QStringLiteral("   next: ")
            + (next ? nextSwitchText(next->date, next->channel, settings, calendar) : QStringLiteral("no change")));
    }
    co_return 0;
}

QCoro::Task<int> channel(CommandContext& context)
{
    Console& console = context.console;
    const CommandInput& input = context.input;
    if (input.words.size() < 3) {
        console.print(QStringLiteral("channel SCREEN CHANNEL"));
        co_return 2;
    }
    AppModel& model = context.model;
    const QString screenWord = input.word(1);
    const QString channelWord = input.word(2);
    // A copy owned by this coroutine, so the screen and channel iterators below stay valid across
    // the co_await even if the model's settings change meanwhile.
    const DashSettings settings = model.settings();

    const auto screen = std::find_if(settings.screens.begin(), settings.screens.end(),
        [&](const Screen& candidate) { return screenMatches(candidate, screenWord); });
    if (screen == settings.screens.end()) {
        console.print(QStringLiteral("no screen ") + screenWord + QStringLiteral(" (screens: ")
            + names(settings.screens).join(QStringLiteral(", ")) + QLatin1Char(')'));
        co_return 2;
    }
    const auto wanted = std::find_if(settings.channels.begin(), settings.channels.end(),
        [&](const Channel& candidate) { return channelMatches(candidate, channelWord); });
    if (wanted == settings.channels.end()) {
        console.print(QStringLiteral("no channel ") + channelWord + QStringLiteral(" (channels: ")
            + names(settings.channels).join(QStringLiteral(", ")) + QLatin1Char(')'));
        co_return 2;
    }

    const QUuid screenID = screen->id;
    const bool switched = co_await model.showChannelNow(screenID, wanted->id, QStringLiteral("command line"));
    if (switched) {
        console.print(screen->name + QStringLiteral(": ") + wanted->name);
        co_return 0;
    }
    // When the switch fails, the screen's recorded error explains why, and "didn't switch" is used
    // when none was recorded.
    const std::optional<QString> error = model.screenState(screenID).lastError;
    console.print(QStringLiteral("error: ") + error.value_or(QStringLiteral("didn't switch")));
    co_return 1;
}

} // namespace korvel::CLI
