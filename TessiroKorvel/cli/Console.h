#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvel {

// Where the command line writes and reads: the process's standard output and input in the
// program, buffers in tests. Every line and every raw write reaches the output at once and
// in order, so a pipe sees what a terminal sees.
class Console
{
public:
    virtual ~Console() = default;

    // One line of text; the newline is added.
    virtual void print(const QString& line) = 0;
    // Bytes as they are, for documents written to standard output.
    virtual void write(const QByteArray& bytes) = 0;
    // All of standard input, up to `limit` bytes; none when it cannot be read or is longer.
    virtual std::optional<QByteArray> readInput(qint64 limit) = 0;
};

// The process's standard output (unbuffered) and standard input.
class StandardConsole final : public Console
{
public:
    StandardConsole();

    void print(const QString& line) override;
    void write(const QByteArray& bytes) override;
    std::optional<QByteArray> readInput(qint64 limit) override;
};

} // namespace korvel
