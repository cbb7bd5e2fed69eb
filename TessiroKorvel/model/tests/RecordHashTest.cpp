#include "TessiroKorvel/model/CountdownLine.h"
#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/DayForecast.h"
#include "TessiroKorvel/model/TodoItem.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;

TEST(RecordHashTest, ForecastsThatDifferOnlyInTheSignOfZeroAreOneValue)
{
    const DayForecast warm { Moment::fromReference(0), 2, 0.0, -0.0, 10 };
    const DayForecast cold { Moment::fromReference(0), 2, -0.0, 0.0, 10 };
    EXPECT_EQ(warm, cold);
    EXPECT_EQ(qHash(warm), qHash(cold));
    EXPECT_EQ(QSet<DayForecast>({ warm, cold }).size(), 1);

    DayForecast unknown = warm;
    unknown.high = std::nan("");
    EXPECT_NE(unknown, unknown);
    DayForecast noChance = warm;
    noChance.precipChance.reset();
    EXPECT_NE(noChance, warm);
}

TEST(RecordHashTest, RecordsCompareAndHashOverEveryField)
{
    TodoItem todo;
    todo.id = QStringLiteral("t1");
    todo.title = QStringLiteral("Buy pumpkins");
    TodoItem assigned = todo;
    assigned.assignee = QString(); // present but empty is not absent
    EXPECT_NE(todo, assigned);
    TodoItem due = todo;
    due.due = Moment::fromReference(-0.0);
    TodoItem dueZero = todo;
    dueZero.due = Moment::fromReference(0.0);
    EXPECT_EQ(due, dueZero);
    EXPECT_EQ(qHash(due), qHash(dueZero));
    EXPECT_EQ(QSet<TodoItem>({ todo, assigned, due, dueZero }).size(), 3);

    DashEvent event;
    event.id = QStringLiteral("s1");
    DashEvent other = event;
    other.calendar = QStringLiteral("Family");
    EXPECT_NE(event, other);
    EXPECT_EQ(QSet<DashEvent>({ event, other, event }).size(), 2);

    EXPECT_EQ(QSet<CountdownLine>({ { QStringLiteral("Today"), QStringLiteral("· Party") },
                                      { QStringLiteral("Today"), QStringLiteral("· Party") },
                                      { QStringLiteral("2"), QStringLiteral("· Party") } })
                  .size(),
        2);
}
