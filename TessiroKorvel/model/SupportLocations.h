#pragma once

#include "platform/KeyValueStore.h"
#include "platform/SupportFolder.h"

#include <QString>

namespace korvel {

// This copy's support folder: a test copy (the "sandboxTest" flag in `defaults`) keeps
// its files in one of its own.
SupportFolder programSupportFolder(const KeyValueStore& defaults);
// Its location, created when missing.
QString supportFolder(const KeyValueStore& defaults);
// "LastPush" inside it, where the last drawn cards are kept; created when missing.
QString lastPushFolder(const KeyValueStore& defaults);

} // namespace korvel
