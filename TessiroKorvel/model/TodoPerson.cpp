/*
 * Matches to-do titles of the form "Name: rest" against a list of people, comparing names without
 * accents, letter case or surrounding spaces. taggedTitle adds such a prefix, and tagTodoAssignees
 * strips a resolving prefix and fills the item's assignee fields from the person. A fixed palette
 * supplies person colours: nextColor prefers one not yet in use and colorAfter steps through it.
 * People also have a strict JSON form and a hash.
 */
#include "TessiroKorvel/model/TodoPerson.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <algorithm>

namespace korvel {
namespace {

bool isNameSpace(QChar c)
{
    // A line break is neither a tab nor a space separator, so it is kept.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trims spaces and tabs only: a line break is part of the name.
QString trimName(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isNameSpace(text[begin]))
        ++begin;
    while (end > begin && isNameSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Without accents and letter case, so "Zoë" and "ZOE" are one name.
QString foldName(const QString& trimmed)
{
    // NFD splits "ë" into "e" plus a combining mark, and the loop then drops that mark.
    const QString decomposed = trimmed.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

bool sameName(const QString& trimmedA, const QString& trimmedB)
{
    return foldName(trimmedA) == foldName(trimmedB);
}

struct Tag
{
    const TodoPerson* person;
    QString rest;
};

// The person a title's "Name: rest" tag names, if it resolves.
std::optional<Tag> resolveTag(const QString& title, const std::vector<TodoPerson>& people)
{
    // Only the first colon splits. Example: "Ann: call at 10:30" gives tag "Ann" and rest "call at
    // 10:30".
    const qsizetype colon = title.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString tag = trimName(title.left(colon));
    if (tag.isEmpty())
        return std::nullopt;
    // When two people's names fold alike, the first in list order wins.
    const auto person = std::find_if(
        people.begin(), people.end(), [&](const TodoPerson& p) { return sameName(trimName(p.name), tag); });
    if (person == people.end())
        return std::nullopt;
    QString rest = trimName(title.mid(colon + 1));
    // "Ann:" with nothing after it is not a tag, so the title stays whole.
    if (rest.isEmpty())
        return std::nullopt;
    // Points into `people`, so the pointer is valid only while that vector is unchanged.
    return Tag { &*person, std::move(rest) };
}

} // namespace

const std::vector<QString>& TodoPerson::colors()
{
    static const std::vector<QString> colors {
        QStringLiteral("#3E7CC9"),
        QStringLiteral("#1FA99D"),
        QStringLiteral("#8E5AB5"),
        QStringLiteral("#D9693A"),
        QStringLiteral("#4A9B5A"),
        QStringLiteral("#C9507E"),
        QStringLiteral("#B08A1E"),
        QStringLiteral("#5B6F86"),
    };
    return colors;
}

QUuid TodoPerson::defaultID()
{
    return Uuid::random();
}

std::optional<TodoPerson> TodoPerson::lookup(const QString& name, const std::vector<TodoPerson>& people)
{
    // A blank name matches nobody, not even a person whose name is blank.
    const QString wanted = trimName(name);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const TodoPerson& person : people) {
        if (sameName(trimName(person.name), wanted))
            return person;
    }
    return std::nullopt;
}

QString TodoPerson::taggedTitle(
    const QString& title, const std::optional<TodoPerson>& person, const std::vector<TodoPerson>& people)
{
    // Only a prefix that resolves against `people` counts as a tag, so a title already tagged for
    // someone in the list is returned unchanged.
    if (!person || resolveTag(title, people))
        return title;
    return trimName(person->name) + QStringLiteral(": ") + title;
}

QString TodoPerson::nextColor(const std::vector<QString>& colorsInUse)
{
    for (const QString& color : colors()) {
        if (std::find(colorsInUse.begin(), colorsInUse.end(), color) == colorsInUse.end())
            return color;
    }
    // With all eight colours in use, the choice cycles by count: 8 in use gives the first colour,
    // 9 gives the second.
    return colors()[colorsInUse.size() % colors().size()];
}

QString TodoPerson::colorAfter(const QString& color)
{
    const auto& all = colors();
    const auto it = std::find(all.begin(), all.end(), color);
    // An unknown colour, or the last colour, wraps round to the first.
    if (it == all.end() || std::next(it) == all.end())
        return all.front();
    return *std::next(it);
}

TodoPerson TodoPerson::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return TodoPerson { reader.required<QUuid>("id"), reader.required<QString>("name"),
        reader.required<QString>("colorHex") };
}

Json TodoPerson::toJson() const
{
    return JsonWriter().add("id", id).add("name", name).add("colorHex", colorHex).take();
}

std::vector<TodoItem> tagTodoAssignees(const std::vector<TodoPerson>& people, const std::vector<TodoItem>& todos)
{
    // With no people, no title can resolve, so the items are returned unchanged.
    if (people.empty())
        return todos;
    std::vector<TodoItem> tagged;
    tagged.reserve(todos.size());
    for (const TodoItem& todo : todos) {
        TodoItem item = todo;
        // Items whose title does not resolve are copied with their title and assignee fields as
        // they were.
        if (const auto tag = resolveTag(todo.title, people)) {
            item.title = tag->rest;
            item.assigneeID = Uuid::toText(tag->person->id);
            item.assignee = trimName(tag->person->name);
            item.assigneeColorHex = tag->person->colorHex;
        }
        tagged.push_back(std::move(item));
    }
    return tagged;
}

size_t qHash(const TodoPerson& value, size_t seed) noexcept
{
    // Covers the same three fields that fromJson reads and toJson writes.
    return (HashFeed(seed) << value.id << value.name << value.colorHex).value();
}

} // namespace korvel
