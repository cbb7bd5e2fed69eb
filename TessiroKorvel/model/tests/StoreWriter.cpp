// The store tests' helper process: saves the settings and the push bookkeeping of
// numbered generations (StoreGenerations.h).
//   store-writer settings <ini file> <generation>   exit 0 when saved, 1 when not
//   store-writer state <folder> <generation>        the same for "state.json"
//   store-writer settings-then-room <ini file> <generation>
//       saves the settings, then lifts the room the no-space shim leaves and writes the
//       key "other": exit 0 when the first failed and the second did not
#include "StoreGenerations.h"
#include "platform/IniKeyValueStore.h"

#include <cstdio>
#include <string>

using namespace korvel;
using namespace korvel::testing;

namespace {

bool saveSettings(const QString& iniFile, int generation)
{
    IniKeyValueStore store(iniFile);
    return settingsOfGeneration(generation).save(store, false);
}

bool saveState(const QString& folder, int generation)
{
    return stateOfGeneration(generation).save(SupportFolder::at(folder));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "settings" && argc == 4)
        return saveSettings(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    if (mode == "state" && argc == 4)
        return saveState(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3])) ? 0 : 1;
    if (mode == "settings-then-room" && argc == 4) {
        const QString iniFile = QString::fromLocal8Bit(argv[2]);
        if (saveSettings(iniFile, std::atoi(argv[3])))
            return 1;
        qputenv("KORVEL_FULL_DISK_FREE", QByteArray::number(1 << 30));
        return IniKeyValueStore(iniFile).setValue(QStringLiteral("other"), 1) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: store-writer settings|state|settings-then-room …\n");
    return 2;
}
