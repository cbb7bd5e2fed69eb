/*
 * Writes and reads the timetable file that carries the channels and screens in and out of the
 * settings, and provides the schedule-export and schedule-import commands over it. Plan::write
 * codes both lists with writeJson and sorts keys at every depth. Plan::read parses, decodes each
 * list the file holds with readJson, then checkEntries adds the range and uniqueness checks and
 * throws JsonError at the first bad entry. scheduleImport reads standard input with
 * planInputLimit, and only once the Plan reads without error does it replace each list the file
 * held, fill in defaults and print the screens report.
 */
#include "TessiroKorvel/cli/TimetableCommands.h"

#include "TessiroKorvel/cli/ScreenCommands.h"
#include "platform/JsonError.h"
#include "platform/JsonPath.h"

#include <set>

namespace korvel::CLI {

namespace {

// The same value with its object keys in sorted order, as the file is written.
nlohmann::json sorted(const Json& json)
{
    // Objects are rebuilt key by key into nlohmann::json, whose std::map storage orders the keys;
    // arrays keep their element order, and each element is sorted in turn.
    if (json.is_object()) {
        nlohmann::json object = nlohmann::json::object();
        for (auto it = json.begin(); it != json.end(); ++it)
            object[it.key()] = sorted(it.value());
        return object;
    }
    if (json.is_array()) {
        nlohmann::json array = nlohmann::json::array();
        for (const Json& element : json)
            array.push_back(sorted(element));
        return array;
    }
    // Scalars are copied unchanged.
    return nlohmann::json(json);
}

// Path text for a list element: at("screens", 2) gives "screens[2]".
std::string at(const char* list, std::size_t index)
{
    return std::string(list) + '[' + std::to_string(index) + ']';
}

// The checks the records' own readers leave out; a timetable editor never writes such values,
// and a minute outside the day or a day outside the week would never come round.
void checkEntries(const Plan& plan)
{
    // Channel ids must be unique across the file; the later holder of a repeated id is the one
    // named, e.g. "channels[3].id".
    if (plan.channels) {
        std::set<QUuid> ids;
        for (std::size_t i = 0; i < plan.channels->size(); ++i)
            if (!ids.insert((*plan.channels)[i].id).second)
                throw JsonError(JsonError::Kind::dataCorrupted, at("channels", i) + ".id",
                    "another channel has the id "
                        + (*plan.channels)[i].id.toString(QUuid::WithoutBraces).toStdString());
    }
    // Without screens there are no slots to check.
    if (!plan.screens)
        return;
    std::set<QUuid> screenIDs;
    for (std::size_t i = 0; i < plan.screens->size(); ++i) {
        const Screen& screen = (*plan.screens)[i];
        const std::string screenPath = at("screens", i);
        if (!screenIDs.insert(screen.id).second)
            throw JsonError(JsonError::Kind::dataCorrupted, screenPath + ".id",
                "another screen has the id " + screen.id.toString(QUuid::WithoutBraces).toStdString());
        std::set<QUuid> slotIDs;
        for (std::size_t j = 0; j < screen.schedule.size(); ++j) {
            const Slot& slot = screen.schedule[j];
            const std::string slotPath = screenPath + ".schedule[" + std::to_string(j) + ']';
            // A day has 24 × 60 = 1440 minutes, numbered 0 to 1439. A minute of 1440 in the third
            // slot of the first screen fails with the path "screens[0].schedule[2].minute".
            if (slot.minute < 0 || slot.minute > 1439)
                throw JsonError(JsonError::Kind::dataCorrupted, slotPath + ".minute",
                    "minute " + std::to_string(slot.minute) + " is outside 0 to 1439");
            for (int day : slot.days)
                if (day < 1 || day > 7)
                    throw JsonError(JsonError::Kind::dataCorrupted, slotPath + ".days",
                        "day " + std::to_string(day) + " is outside 1 to 7");
            // Slot ids need to be unique only within their screen; two screens may use the same
            // slot id.
            if (!slotIDs.insert(slot.id).second)
                throw JsonError(JsonError::Kind::dataCorrupted, slotPath + ".id",
                    "another slot of this screen has the id " + slot.id.toString(QUuid::WithoutBraces).toStdString());
        }
    }
}

// An error at the root has an empty path and prints only its description; any other prints as,
// e.g., "screens[1].id: ..." before its description.
QString errorText(const JsonError& error)
{
    return error.path().empty() ? error.description()
                                : QString::fromStdString(error.path()) + QStringLiteral(": ") + error.description();
}

} // namespace

QByteArray Plan::write(const std::vector<Channel>& channels, const std::vector<Screen>& screens)
{
    Json object = Json::object();
    object["channels"] = writeJson(channels);
    object["screens"] = writeJson(screens);
    return QByteArray::fromStdString(sorted(object).dump(2)) + '\n';
}

Plan Plan::read(const QByteArray& text)
{
    const Json json = parseJson(text);
    if (!json.is_object())
        throw JsonError::typeMismatch(JsonPath(), "an object");
    Plan plan;
    const JsonPath root;
    // A missing or null list stays none, so importing the file leaves that list of the settings as
    // it is.
    if (const auto it = json.find("channels"); it != json.end() && !it->is_null())
        plan.channels = readJson<std::vector<Channel>>(*it, JsonPath(root, std::string_view("channels")));
    if (const auto it = json.find("screens"); it != json.end() && !it->is_null())
        plan.screens = readJson<std::vector<Screen>>(*it, JsonPath(root, std::string_view("screens")));
    // Runs after both lists decode, so a decoding error in either list is reported before any of
    // these checks.
    checkEntries(plan);
    return plan;
}

QCoro::Task<int> scheduleExport(CommandContext& context)
{
    const DashSettings& settings = context.model.settings();
    // Exports the model's current settings, ending with the line feed that write adds.
    context.console.write(Plan::write(settings.channels, settings.screens));
    co_return 0;
}

QCoro::Task<int> scheduleImport(CommandContext& context)
{
    Console& console = context.console;
    const std::optional<QByteArray> input = console.readInput(planInputLimit);
    if (!input) {
        console.print(QStringLiteral("error: stdin isn't a schedule: it couldn't be read, or it is longer than %1 MB")
                          .arg(planInputLimit / (1024 * 1024)));
        co_return 2;
    }
    Plan plan;
    try {
        plan = Plan::read(*input);
    } catch (const JsonError& error) {
        console.print(QStringLiteral("error: stdin isn't a schedule: ") + errorText(error));
        co_return 2;
    } catch (const std::exception& error) {
        console.print(QStringLiteral("error: stdin isn't a schedule: ") + QString::fromUtf8(error.what()));
        co_return 2;
    }

    AppModel& model = context.model;
    // Each list present replaces the whole list in a fresh copy of the settings, so a file holding
    // only screens keeps the channels.
    if (plan.channels) {
        DashSettings settings = model.settings();
        settings.channels = std::move(*plan.channels);
        model.setSettings(settings);
    }
    if (plan.screens) {
        DashSettings settings = model.settings();
        settings.screens = std::move(*plan.screens);
        model.setSettings(settings);
    }
    // Defaults are filled in after both replacements, and the report that follows shows the result
    // at the model's current time.
    model.ensureDefaults();
    printScreens(model, console, model.now());
    co_return 0;
}

} // namespace korvel::CLI
