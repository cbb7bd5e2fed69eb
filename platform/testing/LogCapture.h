#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvel::testing {

// Collects every message logged while it lives (from any thread), so a test can
// check that a failure was reported, under which category, and not swallowed.
// Messages are not passed on; one capture at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages of one category ("Korvel.Frame"), at every level, in order.
    QStringList lines(const QByteArray& category) const;
    // Warnings and worse of every category, each led by "warning: " or "critical: ".
    QStringList problems() const;

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace korvel::testing
