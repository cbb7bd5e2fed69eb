#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

namespace korvel {

// Why an update run could not start or got nothing done. The sentences begin with a small
// letter and carry no full stop: they stand inside longer lines ("Push failed: …").
class PushError : public std::exception
{
public:
    enum class Kind { needsAccess, failed, noTV, noCards, nothingDrawn, sandbox };

    // `names` are the data not readable yet: "Calendars", "Reminders", "Photos".
    static PushError needsAccess(QStringList names);
    static PushError failed(QString text);
    static PushError noTV();
    static PushError noCards();
    static PushError nothingDrawn();
    static PushError sandbox();

    Kind kind() const { return m_kind; }
    const QStringList& names() const { return m_names; }
    const QString& text() const { return m_text; }

    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    PushError(Kind kind, QStringList names, QString text);

    Kind m_kind;
    QStringList m_names;
    QString m_text;
    std::string m_what;
};

} // namespace korvel
