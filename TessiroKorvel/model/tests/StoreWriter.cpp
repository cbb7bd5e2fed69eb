// The store tests' helper process: saves the settings and the push bookkeeping of
// numbered generations (StoreGenerations.h).
//   store-writer settings <ini file> <generation>   exit 0 when saved, 1 when not
//   store-writer state <folder> <generation>        the same for "state.json"
//   store-writer settings-then-room <ini file> <generation>
//       saves the settings, then lifts the room the no-space shim leaves and writes the
//       key "other": exit 0 when the first failed and the second did not
//   store-writer serve <ini file> <folder>          for each line "<first>" on standard input,
//       forks a writer that saves both, generation after generation from <first>, printing
//       "<generation>" after each pair; prints "writer <pid>" before and, once that writer
//       has ended (it is meant to be killed), "ended <signal>" or "exited <code>".
// Forking spares each writer the start of a sanitized process, which takes far longer
// than a save.
#include "StoreGenerations.h"
#include "platform/IniKeyValueStore.h"

#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Unbuffered and in one piece, so every line the test reads was whole before the kill.
void report(const std::string& line)
{
    const std::string text = line + '\n';
    if (::write(STDOUT_FILENO, text.data(), text.size()) != ssize_t(text.size()))
        ::_exit(3);
}

int serve(const QString& iniFile, const QString& folder)
{
    // What a save sets up on first use is set up once here, by saves in a scratch folder.
    {
        QTemporaryDir scratch;
        if (!saveSettings(scratch.filePath(QStringLiteral("defaults.ini")), 0) || !saveState(scratch.path(), 0))
            return 1;
        IniKeyValueStore store(iniFile);
        DashSettings::load(store, false);
        DashState::load(SupportFolder::at(folder));
    }
    for (std::string line; std::getline(std::cin, line);) {
        const int first = std::stoi(line);
        const pid_t writer = ::fork();
        if (writer < 0)
            return 1;
        if (writer == 0) {
            for (int generation = first;; ++generation) {
                if (!saveSettings(iniFile, generation) || !saveState(folder, generation))
                    ::_exit(1);
                report(std::to_string(generation));
            }
        }
        report("writer " + std::to_string(writer));
        int status = 0;
        if (::waitpid(writer, &status, 0) != writer)
            return 1;
        report(WIFSIGNALED(status) ? "ended " + std::to_string(WTERMSIG(status))
                                   : "exited " + std::to_string(WEXITSTATUS(status)));
    }
    return 0;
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
    if (mode == "serve" && argc == 4)
        return serve(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::fprintf(stderr, "usage: store-writer settings|state|serve …\n");
    return 2;
}
