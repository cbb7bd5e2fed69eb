/*
 * Checks `launchMode` against argument lists. Only an argument exactly equal to "--cli", in any
 * position including the program path, picks the command line; other spellings and an empty list
 * pick the application.
 */
#include "TessiroKorvel/shell/LaunchMode.h"

#include <gtest/gtest.h>
#include <vector>

using namespace korvel;

TEST(LaunchModeTest, OnlyTheExactWordAnywherePicksTheCommandLine)
{
    struct Row
    {
        std::vector<const char*> args;
        LaunchMode mode;
    };
    const Row rows[] = {
        { { "korvel" }, LaunchMode::application },
        { { "korvel", "--cli" }, LaunchMode::commandLine },
        { { "korvel", "--cli", "status" }, LaunchMode::commandLine },
        { { "korvel", "--launcher-flag", "--cli", "render", "/tmp/out" }, LaunchMode::commandLine },
        { { "korvel", "status", "--cli" }, LaunchMode::commandLine },
        { { "--cli" }, LaunchMode::commandLine }, // the program path counts too
        { { "korvel", "--CLI" }, LaunchMode::application },
        { { "korvel", "--cli=1" }, LaunchMode::application },
        { { "korvel", "-cli" }, LaunchMode::application },
        { { "korvel", " --cli" }, LaunchMode::application },
        { {}, LaunchMode::application },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        // argc is the row's length, so the empty row passes 0 and no arguments.
        EXPECT_EQ(launchMode(int(row.args.size()), row.args.data()), row.mode);
    }
}
