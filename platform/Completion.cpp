/*
 * postResume queues the resumption on the application's event loop when one exists; without a
 * QCoreApplication it resumes the coroutine at once.
 */
#include "Completion.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korvel::detail {

void postResume(std::coroutine_handle<> handle)
{
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
        return;
    }
    handle.resume();
}

} // namespace korvel::detail
