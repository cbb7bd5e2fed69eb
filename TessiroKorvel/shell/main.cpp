#include "TessiroKorvel/shell/LaunchMode.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "platform/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

using namespace korvel;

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
    std::fputs("Korvel cannot start yet: its windows and command line are still being built.\n", stderr);
    return 1;
}
