#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/TodoItem.h"
#include "platform/Clock.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

// The desktop's calendars and task lists, as Evolution Data Server keeps them for every
// account (local, Google, CalDAV, Exchange). Events come from the data server's own
// instance generation; to-dos are its open VTODO items.
//
// "Access" means the data server answered: a request connects to it, and where it does
// not run the service lists nothing, reads nothing and logs why once. Everything the
// data server is asked runs on a thread of the service's own, under a time limit on the
// injected clock; the results and `storeChanged` arrive on the main thread. Main thread
// only. Destroying the service stops that thread (a call still waiting ends at its limit).
class EdsCalendarService : public QObject
{
    Q_OBJECT
public:
    enum class Access { notDetermined, denied, granted };

    struct CalendarInfo
    {
        QString id; // the data server's source id
        QString title;
        QString account; // the account's name, or "Other"
        QString colorHex;

        bool operator==(const CalendarInfo&) const = default;
    };

    explicit EdsCalendarService(std::shared_ptr<Clock> clock, LocalCalendar calendar = LocalCalendar(),
        std::chrono::milliseconds timeLimit = std::chrono::seconds(60), QObject* parent = nullptr);
    ~EdsCalendarService() override;

    Access eventAccess() const { return m_access; }
    Access reminderAccess() const { return m_access; }
    // Connects to the data server afresh; true when it answered.
    QCoro::Task<bool> requestEventAccess();
    QCoro::Task<bool> requestReminderAccess();

    // Sorted by account, then title (plain code points).
    std::vector<CalendarInfo> eventCalendars() const;
    std::vector<CalendarInfo> reminderLists() const;

    // The occurrences of the chosen calendars' events that overlap [start, end), in the
    // calendars' listing order; cancelled events left out. A calendar that cannot be read
    // is logged and skipped.
    QCoro::Task<std::vector<DashEvent>> events(
        Moment start, Moment end, std::vector<QString> calendarIDs, QSet<QString> busyCalendarIDs);
    // The open to-dos of the chosen lists, in to-do order.
    QCoro::Task<std::vector<TodoItem>> openReminders(std::vector<QString> listIDs);
    // A to-do's title as stored, by its id; none when there is no such to-do.
    QCoro::Task<std::optional<QString>> reminderTitle(QString id);
    // Saves a new title; false when there is no such to-do or no access. Throws
    // EdsCalendarService::Error when the data server refuses the change.
    QCoro::Task<bool> renameReminder(QString id, QString title);

    // Watches every calendar and task list (and the list of them) for changes from now on;
    // ends once the watch stands (or at the time limit).
    QCoro::Task<> startWatching();

    // "#RRGGBB" of a colour as the desktop writes it ("#rgb", "#rrggbb", "#rrrrggggbbbb");
    // "#888888" for anything else.
    static QString hexColor(const QString& color);

    // Item a comes first: due before undue, earlier due, lower priority number (0 counts as
    // 5), earlier creation (none is earliest). Equal items keep their order.
    struct TodoOrderKey
    {
        std::optional<Moment> due;
        int priority = 0;
        std::optional<Moment> created;
    };
    static bool todoBefore(const TodoOrderKey& a, const TodoOrderKey& b);

    // The data server refused a change; `description()` is its own sentence.
    class Error : public std::exception
    {
    public:
        explicit Error(QString text);
        QString description() const { return m_text; }
        const char* what() const noexcept override { return m_what.c_str(); }

    private:
        QString m_text;
        std::string m_what;
    };

    struct Worker;

signals:
    // A calendar, event, list or to-do changed in the store.
    void storeChanged();

private:
    QCoro::Task<bool> connectStore();
    std::vector<CalendarInfo> listing(bool tasks) const;

    std::shared_ptr<Clock> m_clock;
    LocalCalendar m_calendar;
    std::chrono::milliseconds m_timeLimit;
    std::shared_ptr<Worker> m_worker;
    Access m_access = Access::notDetermined;
    bool m_watching = false;
};

} // namespace korvel
