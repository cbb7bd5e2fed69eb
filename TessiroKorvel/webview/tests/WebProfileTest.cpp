/*
 * Table cases for WebProfile::rootProblem: advice appears only for effective uid 0 with none of
 * the three sandbox opt-outs. These are the environment variable, the exact --no-sandbox engine
 * flag, and the --no-sandbox program argument. When given, the advice must name both remedies.
 */
#include "TessiroKorvel/webview/WebProfile.h"

#include <gtest/gtest.h>

using namespace korvel;

// The engine kills the process as root with its sandbox on; only then is it kept off.
TEST(WebProfileTest, RootWithTheSandboxOnGetsAdviceInsteadOfTheEngine)
{
    struct Row
    {
        const char* name;
        unsigned euid;
        bool variable;
        const char* flags;
        QStringList arguments;
        bool refused;
    };
    for (const Row& row :
        {
            Row { "a user", 1000, false, "", {}, false },
            Row { "root", 0, false, "", {}, true },
            Row { "root, other flags", 0, false, "--disable-gpu --no-sandboxes", {}, true },
            Row { "root, variable set", 0, true, "", {}, false },
            Row { "root, engine flag", 0, false, "--disable-gpu --no-sandbox", {}, false },
            Row { "root, argument", 0, false, "", { QStringLiteral("korvel"), QStringLiteral("--no-sandbox") }, false },
        }) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> advice
            = WebProfile::rootProblem(row.euid, row.variable, QString::fromLatin1(row.flags), row.arguments);
        EXPECT_EQ(advice.has_value(), row.refused);
        if (advice) {
            // The advice offers both ways out: another user, or turning the sandbox off.
            EXPECT_TRUE(advice->contains(QStringLiteral("Start Korvel as your own user")));
            EXPECT_TRUE(advice->contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")));
        }
    }
}
