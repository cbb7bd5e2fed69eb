/*
 * Carries out the command-line commands that show, export and import the program's settings,
 * switch starting at login, and put a person's tag on a reminder's title. Each command takes a
 * CommandContext, writes its text through the context's console and ends with an exit code: 0 for
 * success, 2 for bad arguments or input, 1 when a service or a store fails. settingsReport and
 * exportSettings both pass their JSON through sortedText, so the key order of the output does not
 * depend on how the model built it. importSettings reads standard input with settingsInputLimit,
 * then parses and decodes all of it before it saves anything.
 */
#include "TessiroKorvel/cli/SettingsCommands.h"

#include "TessiroKorvel/model/ImageSourceKind.h"
#include "platform/Uuid.h"

#include <QStringList>

namespace korvel::CLI {

namespace {

// Pretty-printed with the keys sorted at every level.
QByteArray sortedText(const Json& json)
{
    // The copy into nlohmann::json is what puts the keys in order, because its objects keep their
    // keys in a std::map; dump(2) then indents by two spaces.
    const nlohmann::json sorted(json);
    return QByteArray::fromStdString(sorted.dump(2));
}

// Each id in double quotes, comma-separated inside brackets: { "A1", "B2" } gives ["A1", "B2"],
// and an empty list gives [].
QString listText(const std::vector<QString>& ids)
{
    QStringList quoted;
    for (const QString& id : ids)
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Empty for a screen whose kind carries no frame reference, so such a screen prints an empty host.
QString frameHost(const Screen& screen)
{
    const FrameRef* ref = screen.kind.frameRef();
    return ref ? ref->host : QString();
}

// A null service counts as no access, so callers may pass the pointer of a service this run lacks.
bool hasReminderAccess(EdsCalendarService* calendars)
{
    return calendars && calendars->reminderAccess() == EdsCalendarService::Access::granted;
}

} // namespace

QCoro::Task<int> settingsReport(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    // Whether this process can read the calendars is whether the calendar store answers,
    // which nothing may have asked yet when no calendar is chosen.
    if (model.calendars().eventAccess() == CalendarService::Access::notDetermined)
        co_await model.calendars().requestEventAccess();
    // Encoding can throw; the report then ends with exit 1 before any of the later lines are
    // printed.
    try {
        console.print(QString::fromUtf8(sortedText(model.settings().toJson())));
    } catch (const std::exception&) {
        console.print(QStringLiteral("error: couldn't encode the settings"));
        co_return 1;
    }
    // One line per frame screen, with the ids recorded as shown now and those waiting to be
    // deleted, e.g. "frame Hall HOST: current=["MY_F0002"] pending=[]".
    for (const Screen& screen : model.settings().frameScreens()) {
        const FrameState record = model.frameStateRecord(screen.id);
        console.print(
            QStringLiteral("frame %1 %2: current=%3 pending=%4")
                .arg(screen.name, frameHost(screen), listText(record.currentSet), listText(record.pendingDelete)));
    }
    // A summary or an error that is absent prints as "-".
    const DashState state = model.stateCopy();
    console.print(QStringLiteral("last: ") + state.lastSummary.value_or(QStringLiteral("-"))
        + QStringLiteral("  error: ") + state.lastError.value_or(QStringLiteral("-")));
    // With no next change date the line reads "next push: off".
    const std::optional<Moment> next = model.nextChangeDate();
    console.print(QStringLiteral("next push: ")
        + (next ? model.calendar().format(*next, QStringLiteral("MMMdjmm")) : QStringLiteral("off")));
    const bool calendarAccess = model.calendars().eventAccess() == CalendarService::Access::granted;
    // Both environment hooks are optional; a missing one reads as no photos access or as login
    // off.
    const bool photosAccess = context.environment.picturesReadable && context.environment.picturesReadable();
    const bool loginOn = context.environment.loginItem && context.environment.loginItem->isOn();
    console.print(QStringLiteral("calendar access: %1  photos access: %2  login item: %3")
                      .arg(calendarAccess ? QStringLiteral("true") : QStringLiteral("false"),
                          photosAccess ? QStringLiteral("true") : QStringLiteral("false"))
                      .arg(loginOn ? 1 : 0));
    co_return 0;
}

QCoro::Task<int> exportSettings(CommandContext& context)
{
    // The settings come from the model, but the card record is loaded again from the support
    // folder, so the export holds the record as stored there. Both go under "settings" and "state"
    // of one object, which is sorted before anything is written; a failing encode prints only the
    // error.
    QByteArray document;
    try {
        Json both = Json::object();
        both["settings"] = context.model.settings().toJson();
        both["state"] = DashState::load(context.model.supportFolder()).toJson();
        document = sortedText(both);
    } catch (const std::exception&) {
        // Not finite numbers, or texts that are not UTF-8: nothing half written.
        context.console.print(QStringLiteral("error: couldn't encode the settings"));
        co_return 1;
    }
    // A raw write with a closing line feed, so the output is the bare document that importSettings
    // reads back.
    context.console.write(document + '\n');
    co_return 0;
}

QCoro::Task<int> importSettings(CommandContext& context)
{
    Console& console = context.console;
    const QString notAnExport = QStringLiteral("error: stdin isn't an export-settings file");
    // None when standard input can't be read or is over settingsInputLimit; the message divides
    // the limit by 1024 * 1024, printing 16 for the 16 MB limit.
    const std::optional<QByteArray> input = console.readInput(settingsInputLimit);
    if (!input) {
        console.print(QStringLiteral("error: stdin couldn't be read or is larger than %1 MB")
                          .arg(settingsInputLimit / (1024 * 1024)));
        co_return 2;
    }

    // Everything is read and checked before anything is stored: a bad part changes nothing.
    std::optional<DashSettings> settings;
    std::optional<DashState> state;
    try {
        // A parseJson failure throws JsonError into the outer catch and counts as not an export;
        // so does a document without a "settings" object.
        const Json document = parseJson(*input);
        if (!document.is_object() || !document.contains("settings") || !document["settings"].is_object()) {
            console.print(notAnExport);
            co_return 2;
        }
        // A decode that fails gives none, and the same message.
        settings = DashSettings::decodeOverDefaults(document["settings"]);
        if (!settings) {
            console.print(notAnExport);
            co_return 2;
        }
        // The "state" part is optional; when it is present but unreadable it gets its own message,
        // distinct from notAnExport.
        if (document.contains("state")) {
            try {
                state = DashState::fromJson(document["state"], JsonPath());
            } catch (const JsonError&) {
                console.print(QStringLiteral("error: the card record didn't read"));
                co_return 2;
            }
        }
    } catch (const JsonError&) {
        console.print(notAnExport);
        co_return 2;
    }

    // From here on the input was good and a failure is a storing one, exit 1. A run without a
    // defaults store can't save. The settings are saved before the card record.
    if (!context.environment.defaults || !settings->save(*context.environment.defaults, context.model.isTestCopy())) {
        console.print(QStringLiteral("error: couldn't save the settings"));
        co_return 1;
    }
    if (state) {
        if (!state->save(context.model.supportFolder())) {
            console.print(QStringLiteral("error: couldn't save the card record"));
            co_return 1;
        }
        // Counts from the imported record: the ids of all its own content, and the number of frame
        // entries.
        console.print(QStringLiteral("card record: %1 Frame card id(s) on %2 Frame(s)")
                          .arg(state->allOwnContentIDs().size())
                          .arg(state->frames.size()));
    }
    // Hosts of the imported frame screens, joined by spaces; with no frame screen the line says
    // "none".
    QStringList hosts;
    for (const Screen& screen : settings->frameScreens())
        hosts << frameHost(screen);
    console.print(QStringLiteral("settings imported: %1 calendar(s), %2 Reminders list(s), %3 people, Frames %4, "
                                 "Apple TVs %5")
                      .arg(settings->calendarIDs.size())
                      .arg(settings->todoListIDs.size())
                      .arg(settings->people.size())
                      .arg(hosts.isEmpty() ? QStringLiteral("none") : hosts.join(QLatin1Char(' ')))
                      .arg(settings->appleTVScreens().size()));
    // Only a folder image source prints the note about picking the folder again.
    if (settings->imageSource == ImageSourceKind::folder)
        console.print(QStringLiteral("note: pick the pictures folder again in Sources \u203A Pictures (the sandbox "
                                     "needs your OK)"));
    co_return 0;
}

QCoro::Task<int> loginItem(CommandContext& context)
{
    Console& console = context.console;
    const std::shared_ptr<LoginItem> item = context.environment.loginItem;
    // With no argument the command only reports the state. An argument other than "on" or "off"
    // exits 2 before the item is touched.
    if (context.input.words.size() > 1) {
        const QString word = context.input.word(1);
        // Only the two words switch; anything else (a typo of "on" included) changes nothing.
        if (word != QLatin1String("on") && word != QLatin1String("off")) {
            console.print(QStringLiteral("login-item [on|off]"));
            co_return 2;
        }
        // setOn gives a failure text or none; a run with no login item fails with a fixed text.
        // Either failure exits 1.
        const std::optional<QString> failure
            = item ? item->setOn(word == QLatin1String("on")) : QStringLiteral("open at login isn't available here");
        if (failure) {
            console.print(QStringLiteral("error: ") + *failure);
            co_return 1;
        }
    }
    // The state is read back from the item, so after a switch the line shows what the item
    // reports; with no item it shows "off".
    console.print(
        QStringLiteral("open at login: ") + (item && item->isOn() ? QStringLiteral("on") : QStringLiteral("off")));
    co_return 0;
}

QCoro::Task<int> todoPrefix(CommandContext& context)
{
    Console& console = context.console;
    // Both ID and NAME are needed, else exit 2.
    if (context.input.words.size() < 3) {
        console.print(QStringLiteral("todo-prefix ID NAME"));
        co_return 2;
    }
    const QString id = context.input.word(1);
    const QString name = context.input.word(2);
    const std::shared_ptr<EdsCalendarService> calendars = context.environment.calendars;
    // Access here means the data server answered; finding out asks nobody.
    if (calendars && calendars->reminderAccess() == EdsCalendarService::Access::notDetermined)
        co_await calendars->requestReminderAccess();
    // Covers both a missing service and access still not granted after asking: exit 1.
    if (!hasReminderAccess(calendars.get())) {
        console.print(QStringLiteral("error: no Reminders access in this process"));
        co_return 1;
    }
    // None when no reminder has this id.
    const std::optional<QString> title = co_await calendars->reminderTitle(id);
    if (!title) {
        console.print(QStringLiteral("error: no reminder ") + id);
        co_return 1;
    }
    // A person made for this call, with a fresh random id and a fixed colour, and given to
    // taggedTitle as the only member of the person list.
    const TodoPerson person { Uuid::random(), name, QStringLiteral("#3E7CC9") };
    const QString tagged = TodoPerson::taggedTitle(*title, person, { person });
    // A title that tagging leaves as it was is not renamed, and the command still exits 0.
    if (tagged == *title) {
        console.print(QStringLiteral("unchanged: ") + *title);
        co_return 0;
    }
    if (!co_await calendars->renameReminder(id, tagged)) {
        console.print(QStringLiteral("error: couldn't save ") + id);
        co_return 1;
    }
    // The title is read again after saving, so the output shows what the store now holds, or "?"
    // if that read fails.
    const std::optional<QString> reread = co_await calendars->reminderTitle(id);
    console.print(QStringLiteral("renamed: ") + *title + QStringLiteral(" -> ") + reread.value_or(QStringLiteral("?")));
    co_return 0;
}

} // namespace korvel::CLI
