/*
 * Writes text lines and raw bytes straight to standard output, which the constructor makes
 * unbuffered. Reads all of standard input in 64 KiB chunks until a short read.
 */
#include "TessiroKorvel/cli/Console.h"

#include <cstdio>

namespace korvel {

StandardConsole::StandardConsole()
{
    // Printed lines and raw writes share one unbuffered stream, so they keep their order.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void StandardConsole::print(const QString& line)
{
    write(line.toUtf8() + '\n');
}

void StandardConsole::write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

std::optional<QByteArray> StandardConsole::readInput(qint64 limit)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        if (got > 0) {
            // The check runs before the append, so input even one byte over the limit gives none
            // rather than a cut copy.
            if (data.size() + qint64(got) > limit)
                return std::nullopt;
            data.append(buffer, qsizetype(got));
        }
        // fread returns fewer bytes than asked only at end of file or on error, and ferror tells
        // the two apart.
        if (got < sizeof buffer) {
            if (std::ferror(stdin))
                return std::nullopt;
            return data;
        }
    }
}

} // namespace korvel
