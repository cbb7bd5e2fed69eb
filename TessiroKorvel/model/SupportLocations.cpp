/*
 * Builds this copy's support folder from the test-copy flag on every call, then derives its path
 * and the "LastPush" subfolder from it.
 */
#include "TessiroKorvel/model/SupportLocations.h"

#include "TessiroKorvel/model/SandboxTestFlag.h"

namespace korvel {

SupportFolder programSupportFolder(const KeyValueStore& defaults)
{
    return SupportFolder(sandboxTestFlag(defaults));
}

QString supportFolder(const KeyValueStore& defaults)
{
    return programSupportFolder(defaults).path();
}

QString lastPushFolder(const KeyValueStore& defaults)
{
    return programSupportFolder(defaults).subfolder(QStringLiteral("LastPush"));
}

} // namespace korvel
