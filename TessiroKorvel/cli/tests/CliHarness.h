#pragma once

#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/cli/Cli.h"

#include <QStringList>

#include <gtest/gtest.h>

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

// Standard output and input in memory.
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
        if (input.size() > limit)
            return std::nullopt;
        return input;
    }

    QStringList lines;
    QByteArray output;
    QByteArray input;
};

// One command-line run after another against a model made fresh for each, over settings
// and a support folder that stay between runs, as they do between processes.
class CliHarness
{
public:
    CliHarness()
    {
        environment.makeModel = [this](std::function<void(const QString&)> print) {
            ++modelsMade;
            AppModel::Collaborators collaborators = app.collaborators();
            collaborators.print = std::move(print);
            return std::make_unique<AppModel>(std::move(collaborators));
        };
        environment.defaults = app.defaults;
        environment.loginItem = std::make_shared<LoginItem>(
            QStringLiteral("korvel.desktop"), QStringLiteral("Tessiro Korvel"), QStringList { "/usr/bin/korvel" });
    }

    // The run's status; its lines are in `console`, cleared before each run.
    int run(QStringList commandLine)
    {
        console.lines.clear();
        console.output.clear();
        return app.run(CLI::parse(std::move(commandLine), environment, console));
    }

    void store(const DashSettings& settings) { settings.save(*app.defaults, false); }
    DashSettings stored() const { return DashSettings::load(*app.defaults, false); }
    // The stored document as it is, to show that a run wrote nothing.
    QVariant storedDocument() const { return app.defaults->value(DashSettings::storeKey(false)).value_or(QVariant()); }

    AppHarness app;
    BufferConsole console;
    CliEnvironment environment;
    int modelsMade = 0;
};

} // namespace korvel::testing
