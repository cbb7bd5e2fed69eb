/*
 * Checks that log::redact replaces user text with "<private>" while debug logging is off, and
 * passes it through when on.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(LogTest, RedactsUserDataUnlessDebugLoggingIsOn)
{
    log::setDebugLogging(false);
    EXPECT_EQ(log::redact(QStringLiteral("Dentist at 9")), QStringLiteral("<private>"));
    log::setDebugLogging(true);
    EXPECT_EQ(log::redact(QStringLiteral("Dentist at 9")), QStringLiteral("Dentist at 9"));
    log::setDebugLogging(false);
}
