/*
 * Captures Qt log output in one process-wide list. The constructor empties the list and installs
 * handle() as the message handler, keeping the previous handler, and the destructor puts that
 * handler back. handle() appends type, category and text under g_mutex, since it may be called
 * from any thread. lines() and problems() read the list under the same lock, one filtering by
 * exact category and the other by level.
 */
#include "platform/testing/LogCapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace korvel::testing {
namespace {

struct Entry
{
    QtMsgType type;
    QByteArray category;
    QString message;
};

QMutex g_mutex;
std::vector<Entry> g_entries;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&g_mutex);
    // A missing category is kept as an empty array, so lines() with an empty category finds those
    // messages.
    g_entries.push_back(Entry { type, context.category ? QByteArray(context.category) : QByteArray(), message });
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    g_entries.clear();
    m_previous = qInstallMessageHandler(&handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines(const QByteArray& category) const
{
    QMutexLocker lock(&g_mutex);
    QStringList result;
    for (const Entry& entry : g_entries) {
        if (entry.category == category)
            result << entry.message;
    }
    return result;
}

QStringList LogCapture::problems() const
{
    QMutexLocker lock(&g_mutex);
    QStringList result;
    for (const Entry& entry : g_entries) {
        switch (entry.type) {
        case QtWarningMsg:
            result << QStringLiteral("warning: ") + entry.message;
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            result << QStringLiteral("critical: ") + entry.message;
            break;
        case QtDebugMsg:
        case QtInfoMsg:
            break;
        }
    }
    return result;
}

} // namespace korvel::testing
