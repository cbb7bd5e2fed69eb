#pragma once

#include "TessiroKorvel/model/TodoItem.h"

#include <QObject>
#include <QString>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The user's calendars and reminder lists as the model reads them. "Granted" means the data
// store answered; there is no dialogue to ask. Main thread only.
class CalendarService : public QObject
{
    Q_OBJECT
public:
    enum class Access { notDetermined, denied, granted };

    struct CalendarInfo
    {
        QString id;
        QString title;
        QString account;
        QString colorHex;
    };

    using QObject::QObject;

    virtual Access eventAccess() const = 0;
    virtual Access reminderAccess() const = 0;
    // Checks that the store can be read; true when it can.
    virtual QCoro::Task<bool> requestEventAccess() = 0;
    virtual QCoro::Task<bool> requestReminderAccess() = 0;
    virtual std::vector<CalendarInfo> reminderLists() const = 0;
    // The open reminders of these lists; none without access or without lists.
    virtual QCoro::Task<std::vector<TodoItem>> openReminders(std::vector<QString> listIDs) = 0;

signals:
    // A calendar, event, list or reminder changed in the store.
    void storeChanged();
};

// Until the program reads the user's calendars: nothing to read, nothing to ask, no changes.
class NullCalendarService final : public CalendarService
{
    Q_OBJECT
public:
    using CalendarService::CalendarService;

    Access eventAccess() const override { return Access::granted; }
    Access reminderAccess() const override { return Access::granted; }
    QCoro::Task<bool> requestEventAccess() override { co_return true; }
    QCoro::Task<bool> requestReminderAccess() override { co_return true; }
    std::vector<CalendarInfo> reminderLists() const override { return {}; }
    QCoro::Task<std::vector<TodoItem>> openReminders(std::vector<QString>) override { co_return {}; }
};

} // namespace korvel
