/*
 * Checks where ProgramServices keeps the user's files. By default they go under the XDG data and
 * config folders, named after the program. With the sandboxTest flag set in defaults.ini before
 * construction, they go to a separate folder with a -Sandbox suffix. The flag is read once when
 * the services are built, so one object keeps its choice for its whole life, while a newly built
 * object sees the changed flag.
 */
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/model/DashState.h"
#include "platform/IniKeyValueStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Joins name onto the XDG_DATA_HOME folder, so the expected paths follow whatever data folder the
// run uses.
QString dataHome(const char* name)
{
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QString::fromUtf8(name));
}

} // namespace

// Where the user's data has always been: the names must never move.
TEST(ProgramServicesTest, KeepsTheProgramsDataWhereItWas)
{
    const ProgramServices services;
    EXPECT_FALSE(services.testCopy());
    EXPECT_EQ(services.supportFolder().path(), dataHome("Tessiro Korvel"));
    EXPECT_EQ(services.tokens()->service(), QStringLiteral("com.orvantis.Tessiro.korvel.tv-token"));

    // Writes through defaults() and reads back through a second store opened on the config file,
    // so the value must be found at that path under XDG_CONFIG_HOME.
    services.defaults()->setValue(QStringLiteral("probe"), 7);
    IniKeyValueStore file(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Tessiro Korvel/defaults.ini"));
    EXPECT_EQ(file.value(QStringLiteral("probe")), QVariant(7));
}

TEST(ProgramServicesTest, TestCopyKeepsItsFilesApartForTheWholeRun)
{
    IniKeyValueStore defaults(IniKeyValueStore::userFilePath(QStringLiteral("Tessiro Korvel/defaults.ini")));
    ASSERT_TRUE(defaults.setBool(QStringLiteral("sandboxTest"), true));
    const ProgramServices services;
    EXPECT_TRUE(services.testCopy());
    EXPECT_EQ(services.supportFolder().path(), dataHome("Tessiro Korvel-Sandbox"));

    DashState state;
    state.lastSummary = QStringLiteral("sandbox push");
    ASSERT_TRUE(state.save(services.supportFolder()));
    EXPECT_TRUE(QFile::exists(dataHome("Tessiro Korvel-Sandbox/state.json")));
    EXPECT_FALSE(QFile::exists(dataHome("Tessiro Korvel/state.json")));
    EXPECT_EQ(DashState::load(services.supportFolder()), state);

    // The flag is read once: switching it off takes effect at the next start.
    ASSERT_TRUE(defaults.setBool(QStringLiteral("sandboxTest"), false));
    EXPECT_TRUE(services.testCopy());
    EXPECT_FALSE(ProgramServices().testCopy());
}
