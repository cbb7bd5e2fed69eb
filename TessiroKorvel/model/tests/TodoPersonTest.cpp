/*
 * Tests the to-do person rules: reading a "Name:" tag off to-do titles into assignee fields,
 * finding people by name, writing a tag back into a title, picking palette colours for new people,
 * and strict JSON for a person. Table rows run through the function under test, with SCOPED_TRACE
 * naming the failing row.
 */
#include "TessiroKorvel/model/TodoPerson.h"
#include "JsonTesting.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Each call draws a random id, so people with the same name still differ; the default colour is
// the first palette entry.
TodoPerson person(const QString& name, const char* color = "#3E7CC9")
{
    return TodoPerson { Uuid::random(), name, QString::fromLatin1(color) };
}

// All items share id "R1" and fixed other fields, so an untouched result compares equal to its
// input.
TodoItem todo(const QString& title)
{
    TodoItem item;
    item.id = QStringLiteral("R1");
    item.title = title;
    item.colorHex = QStringLiteral("#FF0000");
    item.priority = 1;
    item.listName = QStringLiteral("Home");
    return item;
}

} // namespace

TEST(TodoPersonTest, TagsResolveToTheFirstMatchingPerson)
{
    // Both Maya entries match a "maya" tag; the rows expect the first in the list to win.
    const TodoPerson maya = person(QStringLiteral("Maya "), "#1FA99D");
    const TodoPerson mayaToo = person(QStringLiteral("maya"), "#8E5AB5");
    const TodoPerson zoe = person(QStringLiteral("Zoë"), "#D9693A");
    const TodoPerson tom = person(QStringLiteral("Tom"), "#4A9B5A");
    const std::vector<TodoPerson> people { maya, mayaToo, zoe, tom };

    struct Row
    {
        QString title;
        std::optional<TodoPerson> assignee;
        QString newTitle;
    };
    // The tag is the text before the first colon, trimmed of Unicode spaces and tabs, and must
    // match a whole name regardless of case and accents. Text must follow the colon, and that rest
    // becomes the trimmed title. A line break, an empty tag or no colon leaves the item as it was.
    const Row rows[] = {
        { QStringLiteral("maya :  Feed the cat "), maya, QStringLiteral("Feed the cat") },
        { QStringLiteral("ZOE: Homework"), zoe, QStringLiteral("Homework") }, // accents and case ignored
        { QStringLiteral("\u00A0Tom\t:\tBins"), tom, QStringLiteral("Bins") }, // Unicode spaces and tabs trimmed
        { QStringLiteral("Maya:"), std::nullopt, QStringLiteral("Maya:") }, // nothing after the colon
        { QStringLiteral("Maya:   "), std::nullopt, QStringLiteral("Maya:   ") },
        { QStringLiteral("Tom: Zoë: ask about trip"), tom, QStringLiteral("Zoë: ask about trip") },
        { QStringLiteral("Tommy: Bins"), std::nullopt, QStringLiteral("Tommy: Bins") }, // names match whole
        { QStringLiteral("Shopping: Tom"), std::nullopt, QStringLiteral("Shopping: Tom") },
        { QStringLiteral("Tom\n: Bins"), std::nullopt, QStringLiteral("Tom\n: Bins") }, // line breaks stay
        { QStringLiteral(": Bins"), std::nullopt, QStringLiteral(": Bins") },
        { QStringLiteral("Bins"), std::nullopt, QStringLiteral("Bins") },
    };
    std::vector<TodoItem> todos;
    for (const Row& row : rows)
        todos.push_back(todo(row.title));
    const auto tagged = tagTodoAssignees(people, todos);
    ASSERT_EQ(tagged.size(), todos.size());
    for (std::size_t i = 0; i < todos.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(tagged[i].title, row.newTitle);
        if (!row.assignee) {
            EXPECT_EQ(tagged[i], todos[i]);
            continue;
        }
        EXPECT_EQ(tagged[i].assigneeID, Uuid::toText(row.assignee->id));
        // The stored name is trimmed, so "Maya " is stored as "Maya".
        EXPECT_EQ(tagged[i].assignee, row.assignee->name.trimmed());
        EXPECT_EQ(tagged[i].assigneeColorHex, row.assignee->colorHex);
        EXPECT_EQ(tagged[i].listName, todos[i].listName);
        EXPECT_EQ(tagged[i].priority, todos[i].priority);
    }
    EXPECT_EQ(tagTodoAssignees({}, todos), todos);
    EXPECT_TRUE(tagTodoAssignees(people, {}).empty());
}

TEST(TodoPersonTest, LookupAndTaggedTitles)
{
    const TodoPerson ana = person(QStringLiteral(" Ana "));
    const TodoPerson anaToo = person(QStringLiteral("ana"));
    const TodoPerson ben = person(QStringLiteral("Ben"));
    const std::vector<TodoPerson> people { ana, anaToo, ben };

    // "ÁNA" finds " Ana ", the first Ana, since both sides are trimmed and case and accents are
    // ignored; blank text and the longer "Benjamin" find no one.
    EXPECT_EQ(TodoPerson::lookup(QStringLiteral("ÁNA"), people), ana);
    EXPECT_EQ(TodoPerson::lookup(QStringLiteral("Ben\t"), people), ben);
    EXPECT_FALSE(TodoPerson::lookup(QStringLiteral("  "), people));
    EXPECT_FALSE(TodoPerson::lookup(QStringLiteral("Benjamin"), people));

    struct Row
    {
        QString title;
        std::optional<TodoPerson> chosen;
        QString stored;
    };
    // A title already tagged for a listed person is kept whatever the choice. "Ana:" with nothing
    // after and "Note:" are not such tags, so they get the chosen person's "Name: " prefix before
    // the title as it came.
    const Row rows[] = {
        { QStringLiteral("Bins"), ben, QStringLiteral("Ben: Bins") },
        { QStringLiteral(" Bins "), ana, QStringLiteral("Ana:  Bins ") }, // the title as it came
        { QStringLiteral("Ana: Bins"), ben, QStringLiteral("Ana: Bins") }, // already tagged for a listed person
        { QStringLiteral("Ana:"), ben, QStringLiteral("Ben: Ana:") },
        { QStringLiteral("Note: Bins"), ben, QStringLiteral("Ben: Note: Bins") },
        { QStringLiteral("Bins"), std::nullopt, QStringLiteral("Bins") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(TodoPerson::taggedTitle(row.title, row.chosen, people), row.stored);
    }
}

TEST(TodoPersonTest, ColoursForNewPeople)
{
    const auto& colors = TodoPerson::colors();
    ASSERT_EQ(colors.size(), 8u);
    struct Row
    {
        std::vector<QString> inUse;
        const char* next;
    };
    std::vector<QString> nine = colors;
    nine.push_back(colors[0]);
    // nextColor returns the first entry used the fewest times, counting exact text only. All eight
    // used once gives the first, the first used twice gives the second, and "#3e7cc9" counts as no
    // use.
    const Row rows[] = {
        { {}, "#3E7CC9" },
        { { QStringLiteral("#3E7CC9"), QStringLiteral("#8E5AB5") }, "#1FA99D" },
        { { QStringLiteral("#3e7cc9") }, "#3E7CC9" }, // exact text only
        { colors, "#3E7CC9" }, // all eight, eight entries: place 1
        { nine, "#1FA99D" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.inUse.size());
        EXPECT_EQ(TodoPerson::nextColor(row.inUse), QString::fromLatin1(row.next));
    }
    EXPECT_EQ(TodoPerson::colorAfter(QStringLiteral("#B08A1E")), QStringLiteral("#5B6F86"));
    EXPECT_EQ(TodoPerson::colorAfter(QStringLiteral("#5B6F86")), QStringLiteral("#3E7CC9"));
    // colorAfter, unlike nextColor, matches its input regardless of case and wraps from the last
    // entry to the first.
    EXPECT_EQ(TodoPerson::colorAfter(QStringLiteral("#5b6f86")), QStringLiteral("#3E7CC9"));
    EXPECT_EQ(TodoPerson::colorAfter(QStringLiteral("#3E7CC9")), QStringLiteral("#1FA99D"));
}

TEST(TodoPersonTest, PeopleAreStrictInJson)
{
    const TodoPerson ana = person(QStringLiteral("Ana"));
    EXPECT_EQ(roundTrip(ana), ana);
    EXPECT_EQ(
        compact(ana), "{\"id\":\"" + Uuid::toText(ana.id).toStdString() + R"(","name":"Ana","colorHex":"#3E7CC9"})");
    // A missing colorHex or a non-string name is a decode error, not a default.
    EXPECT_TRUE(decodeError<TodoPerson>(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"Ana"})"));
    EXPECT_TRUE(decodeError<TodoPerson>(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":1,"colorHex":"#1"})"));
    EXPECT_NE(TodoPerson::defaultID(), TodoPerson::defaultID());
}
