/*
 * Writes, checks and removes a desktop autostart file. The command becomes an Exec value in two
 * layers: quoteArgument quotes each argument by the Exec rules, and escapeString then applies the
 * string-value escapes on top, so each layer's backslashes survive the other's reading.
 */
#include "platform/LoginItem.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvel {

namespace {

// The escapes of a string value, applied over the quoting of "Exec".
QString escapeString(const QString& value)
{
    // Works one character at a time, so a backslash it adds is never escaped again.
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

LoginItem::LoginItem(QString fileName, QString displayName, QStringList command)
    : m_fileName(std::move(fileName))
    , m_displayName(std::move(displayName))
    , m_command(std::move(command))
{
}

QString LoginItem::path() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/") + m_fileName);
}

// A missing or unreadable file counts as off; a present file counts as on unless some line reads
// exactly Hidden=true, wherever it stands.
bool LoginItem::isOn() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line == "Hidden=true")
            return false;
    }
    return true;
}

std::optional<QString> LoginItem::setOn(bool on) const
{
    const QString file = path();
    if (!on) {
        // Turning off an entry that isn't there succeeds.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            return QStringLiteral("couldn't remove ") + file;
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return QStringLiteral("couldn't make the folder ") + QFileInfo(file).absolutePath();
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapeString(m_displayName)
        + QStringLiteral("\nExec=") + execLine(m_command) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    if (!writeFileAtomically(file, entry.toUtf8()))
        return QStringLiteral("couldn't write ") + file;
    return std::nullopt;
}

QString LoginItem::quoteArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so it still counts as one argument.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString text;
    if (quote) {
        text += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                text += QLatin1Char('\\');
            text += c;
        }
        text += QLatin1Char('"');
    } else {
        text = argument;
    }
    // A lone "%" would be read as a field code.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return escapeString(text);
}

QString LoginItem::execLine(const QStringList& command)
{
    QStringList quoted;
    for (const QString& argument : command)
        quoted << quoteArgument(argument);
    // Arguments are joined by single spaces; quoting keeps any argument that holds a space in one
    // piece.
    return quoted.join(QLatin1Char(' '));
}

} // namespace korvel
