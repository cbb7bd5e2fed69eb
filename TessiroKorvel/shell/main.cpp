#include "TessiroKorvel/cli/Cli.h"
#include "TessiroKorvel/cli/Configure.h"
#include "TessiroKorvel/shell/LaunchMode.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/shell/UnbuiltUpdateRunner.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

using namespace korvel;

namespace {

CliEnvironment commandLineEnvironment(const ProgramServices& services)
{
    CliEnvironment environment;
    environment.makeModel = [&services](std::function<void(const QString&)> print) {
        AppModel::Collaborators collaborators = services.modelCollaborators();
        collaborators.makeUpdateRunner = [](AppModel& model) { return std::make_unique<UnbuiltUpdateRunner>(model); };
        collaborators.print = std::move(print);
        // The photo server's key given for this run stands in for the stored one.
        const QString key = qEnvironmentVariable("KORVEL_IMMICH_KEY");
        if (!key.isEmpty())
            collaborators.immichKey = [key](const QString&) { return std::optional<QString>(key); };
        return std::make_unique<AppModel>(std::move(collaborators));
    };
    environment.defaults = services.defaults();
    environment.sources = services.sources();
    environment.lookUpCity = CLI::placeSearch(services.sources(), LocalCalendar());
    environment.loginItem = services.loginItem();
    environment.picturesReadable = [] {
        const QFileInfo pictures(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        return pictures.isDir() && pictures.isReadable();
    };
    return environment;
}

} // namespace

int main(int argc, char** argv)
{
    log::installHandler(ProgramServices::journalIdentifier);

    // Decided before any application object exists: the command line gets no widgets
    // and no display, only the font and image support that drawing cards needs.
    const LaunchMode mode = launchMode(argc, argv);
    std::unique_ptr<QGuiApplication> app;
    switch (mode) {
    case LaunchMode::commandLine:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        break;
    case LaunchMode::application:
        app = std::make_unique<QApplication>(argc, argv);
        break;
    }

    const ProgramServices services;
    switch (mode) {
    case LaunchMode::commandLine:
        return CLI::cliMain(commandLineEnvironment(services));
    case LaunchMode::application:
        break;
    }
    std::fputs("Korvel cannot start yet: its windows and command line are still being built.\n", stderr);
    return 1;
}
