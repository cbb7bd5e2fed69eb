#pragma once

#include "platform/Moment.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace korvel {

// One to-do as the cards draw it; a person's name tag is already taken off the title.
struct TodoItem
{
    QString id;
    QString title;
    std::optional<Moment> due;
    bool dueHasTime = false;
    QString colorHex;
    int priority = 0; // 0 none, 1 highest … 9 lowest
    QString listName;
    std::optional<QString> assigneeID; // upper-case UUID text
    std::optional<QString> assignee;
    std::optional<QString> assigneeColorHex;

    bool operator==(const TodoItem&) const = default;
};

size_t qHash(const TodoItem& item, size_t seed = 0) noexcept;

} // namespace korvel
