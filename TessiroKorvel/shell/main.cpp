#include "platform/Log.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    korvel::log::installHandler("korvel");
    std::fputs("Korvel cannot start yet: its windows and command line are still being built.\n", stderr);
    return 1;
}
