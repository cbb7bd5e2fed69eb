#pragma once

#include "TessiroKorvel/cli/Console.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

// Readable texts in the failure messages of the command-line tests.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << '[' << lines.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace korvel::testing {

// Standard output and input in memory. Input longer than the limit is refused, as the
// process's console refuses it.
class BufferConsole final : public Console
{
public:
    void print(const QString& line) override
    {
        lines << line;
        output += line.toUtf8() + '\n';
    }
    void write(const QByteArray& bytes) override
    {
        output += bytes;
        lines << QString::fromUtf8(bytes);
    }
    std::optional<QByteArray> readInput(qint64 limit) override
    {
        if (!input || input->size() > limit)
            return std::nullopt;
        return input;
    }

    QStringList lines; // printed lines, and each raw write as one entry
    QByteArray output; // everything, in order
    std::optional<QByteArray> input = QByteArray(); // none: standard input can't be read
};

} // namespace korvel::testing
