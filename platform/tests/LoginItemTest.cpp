/*
 * Checks LoginItem, which writes a desktop autostart entry and builds its Exec line. readExec
 * parses an Exec value back the way a desktop would. That lets the quoting test compare the parsed
 * arguments with the command given, awkward characters included. The second test writes the entry,
 * reads its text, then turns it off twice.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvel;

// How a desktop reads "Exec": string escapes first, then quoting.
namespace {

// Undoes string escapes in one pass, then splits on spaces outside double quotes; "\n" and "\t"
// become control characters and any other escaped character stands for itself.
QStringList readExec(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('t') ? QChar(u'\t') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool started = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            // Inside quotes a backslash takes the next character literally, so an escaped quote,
            // dollar or backtick stays in the argument.
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            // Marking the argument started at an opening quote lets "" yield an empty argument, as
            // the command ending in QString() needs.
            inQuotes = started = true;
        } else if (c == QLatin1Char(' ')) {
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    // Field codes last: "%%" is a percent sign.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

} // namespace

TEST(LoginItemTest, QuotesTheCommandSoADesktopReadsItBackWhole)
{
    const std::vector<QStringList> commands {
        { QStringLiteral("/usr/bin/korvel") },
        { QStringLiteral("/opt/My Apps/korvel") },
        { QStringLiteral("/tmp/a\"b$c`d\\e"), QStringLiteral("--flag") },
        { QStringLiteral("/tmp/100%/korvel;rm -rf ~"), QString() },
        { QStringLiteral("/tmp/line\nbreak/k\u00E9rvel") },
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char('|')).toStdString());
        const QString exec = LoginItem::execLine(command);
        // A raw newline would split the line in the entry file, so it must appear escaped.
        EXPECT_FALSE(exec.contains(QLatin1Char('\n')));
        EXPECT_EQ(readExec(exec), command);
    }
}

TEST(LoginItemTest, WritesAndRemovesTheAutostartEntry)
{
    const LoginItem item(QStringLiteral("korvel.desktop"), QStringLiteral("Tessiro Korvel"),
        { QStringLiteral("/opt/Tessiro Korvel/korvel") });
    // XDG_CONFIG_HOME points into this process's own temporary folder, so the entry never lands in
    // the real autostart folder.
    EXPECT_EQ(item.path(), QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("autostart/korvel.desktop"));
    EXPECT_FALSE(item.isOn());

    EXPECT_EQ(item.setOn(true), std::nullopt);
    EXPECT_TRUE(item.isOn());
    QFile file(item.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/Tessiro Korvel/korvel\"\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=Tessiro Korvel\n")));

    EXPECT_EQ(item.setOn(false), std::nullopt);
    EXPECT_FALSE(item.isOn());
    // Turning off an entry that is already gone still reports no error.
    EXPECT_EQ(item.setOn(false), std::nullopt); // already off
}
