#pragma once

#include <QByteArray>
#include <gtest/gtest.h>

namespace korvel::testing {

// Keyring tests run under with-keyring.sh, which starts a private GNOME Keyring. They
// fail without it, never skip: the dependency script installs the tools, so a missing
// keyring is a broken set-up that must not pass untested.
inline ::testing::AssertionResult privateKeyringRuns()
{
    const QByteArray state = qgetenv("KORVEL_KEYRING");
    if (state == "running")
        return ::testing::AssertionSuccess();
    if (state == "missing") {
        return ::testing::AssertionFailure() << "dbus-run-session or gnome-keyring-daemon is not installed; "
                                                "scripts/install-deps.sh installs them";
    }
    return ::testing::AssertionFailure() << "no private keyring: run this test through CTest, which starts one "
                                            "with platform/testing/with-keyring.sh";
}

} // namespace korvel::testing
