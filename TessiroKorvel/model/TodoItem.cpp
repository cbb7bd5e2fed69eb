#include "TessiroKorvel/model/TodoItem.h"

#include "TessiroKorvel/model/HashSupport.h"

namespace korvel {

namespace {

// Absent and present-but-empty must not collide on purpose, so the flag goes in too.
size_t hashOptional(const std::optional<QString>& value, size_t seed) noexcept
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const TodoItem& t, size_t seed) noexcept
{
    size_t h = qHashMulti(seed, t.id, t.title, t.due.has_value(), t.due ? hashable(*t.due) : 0.0, t.dueHasTime,
        t.colorHex, t.priority, t.listName);
    h = hashOptional(t.assigneeID, h);
    h = hashOptional(t.assignee, h);
    return hashOptional(t.assigneeColorHex, h);
}

} // namespace korvel
