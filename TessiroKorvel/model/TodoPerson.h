#pragma once

#include "TessiroKorvel/model/TodoItem.h"
#include "platform/JsonCodec.h"
#include "platform/Uuid.h"

#include <optional>
#include <vector>

namespace korvel {

// A person to whom to-dos are assigned by starting the title with "Name: ".
// Names compare trimmed (Unicode spaces and tabs), ignoring case and accents.
struct TodoPerson
{
    QUuid id = defaultID();
    QString name; // as typed
    QString colorHex;

    // The eight person colours, in the order new people get them.
    static const std::vector<QString>& colors();
    static QUuid defaultID();
    // The first person with the same name; nobody for a name that is empty when trimmed.
    static std::optional<TodoPerson> lookup(const QString& name, const std::vector<TodoPerson>& people);
    // The title to store on a reminder assigned to `person`.
    static QString taggedTitle(
        const QString& title, const std::optional<TodoPerson>& person, const std::vector<TodoPerson>& people);
    // The colour for a new person: the first one not in use, else by count.
    static QString nextColor(const std::vector<QString>& colorsInUse);
    static QString colorAfter(const QString& color);

    bool operator==(const TodoPerson&) const = default;

    // Strict.
    static TodoPerson fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// The to-dos with the name tags of listed people resolved: the tag taken off the
// title and the person recorded. To-dos without such a tag pass unchanged.
std::vector<TodoItem> tagTodoAssignees(const std::vector<TodoPerson>& people, const std::vector<TodoItem>& todos);

// Over the same fields as equality.
size_t qHash(const TodoPerson& value, size_t seed = 0) noexcept;

} // namespace korvel
