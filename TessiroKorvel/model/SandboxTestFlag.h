#pragma once

#include "platform/KeyValueStore.h"

namespace korvel {

// "sandboxTest" in the user defaults makes this copy a test copy: its own settings
// key, support folder and Home app identity, no background services, Frames left alone.

inline constexpr const char* sandboxTestKey = "sandboxTest";

// Reads the flag now. The program reads it once at start and keeps it for the run,
// so a change takes effect at the next start.
bool readSandboxTestFlag(const KeyValueStore& defaults);
// A user-defaults key of this copy: `key`, with ".sandbox" appended in a test copy.
QString keyForCopy(const QString& key, bool testCopy);

} // namespace korvel
