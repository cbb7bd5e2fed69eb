#pragma once

#include "TessiroKorvel/app/CalendarService.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"

#include <memory>

namespace korvel {

// The desktop's calendars and to-do lists as the central model reads them: access, the
// to-do lists, the open to-dos and the change notice, all from the one calendar store
// service of the run. Main thread only.
//
// The store is watched from the moment something listens to `storeChanged` (the model's
// services, at start): a command-line run, which never listens, opens no watch.
class DesktopCalendars final : public CalendarService
{
    Q_OBJECT
public:
    explicit DesktopCalendars(std::shared_ptr<EdsCalendarService> store, QObject* parent = nullptr);

    Access eventAccess() const override;
    Access reminderAccess() const override;
    QCoro::Task<bool> requestEventAccess() override;
    QCoro::Task<bool> requestReminderAccess() override;
    std::vector<CalendarInfo> reminderLists() const override;
    QCoro::Task<std::vector<TodoItem>> openReminders(std::vector<QString> listIDs) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    std::shared_ptr<EdsCalendarService> m_store;
    bool m_watching = false;
};

} // namespace korvel
