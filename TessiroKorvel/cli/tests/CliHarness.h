#pragma once

#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/cli/Cli.h"
#include "TessiroKorvel/cli/tests/BufferConsole.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace korvel::testing {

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
