#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvel::test {

// Collects warnings and errors logged while it lives, so a test can check that a failure
// was reported and not swallowed.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines at warning level and above, each led by "warning: " or "critical: ".
    QStringList problems() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        if (type == QtWarningMsg)
            lines() << QStringLiteral("warning: ") + message;
        else if (type == QtCriticalMsg || type == QtFatalMsg)
            lines() << QStringLiteral("critical: ") + message;
    }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace korvel::test
