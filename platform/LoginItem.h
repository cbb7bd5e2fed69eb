#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korvel {

// Starting a program when the user logs in, as an XDG autostart entry: the desktop file
// `fileName` in $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset). The program's
// name and command are given by the caller; the command is written quoted the way desktops
// read "Exec", so no shell ever reads it.
class LoginItem
{
public:
    LoginItem(QString fileName, QString displayName, QStringList command);

    // Whether the entry is there and not hidden.
    bool isOn() const;
    // Writes (on) or removes (off) the entry; the reason when that failed, else none.
    std::optional<QString> setOn(bool on) const;

    QString path() const;
    // One argument as a quoted "Exec" key value.
    static QString quoteArgument(const QString& argument);
    static QString execLine(const QStringList& command);

private:
    QString m_fileName;
    QString m_displayName;
    QStringList m_command;
};

} // namespace korvel
