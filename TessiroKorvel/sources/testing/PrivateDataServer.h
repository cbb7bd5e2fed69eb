#pragma once

#include <QByteArray>
#include <gtest/gtest.h>

namespace korvel::testing {

// Calendar store tests run under with-eds.sh, which gives them a private bus and data
// server. They fail without it, never skip: the dependency script installs the tools, so
// a missing data server is a broken set-up that must not pass untested.
inline ::testing::AssertionResult privateDataServerRuns()
{
    const QByteArray state = qgetenv("KORVEL_EDS");
    if (state == "running")
        return ::testing::AssertionSuccess();
    if (state == "missing") {
        return ::testing::AssertionFailure() << "dbus-run-session or evolution-data-server is not installed; "
                                                "scripts/install-deps.sh installs them";
    }
    return ::testing::AssertionFailure() << "no private data server: run this test through CTest, which starts "
                                            "one with TessiroKorvel/sources/testing/with-eds.sh";
}

} // namespace korvel::testing
