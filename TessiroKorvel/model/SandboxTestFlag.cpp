#include "TessiroKorvel/model/SandboxTestFlag.h"

namespace korvel {

bool readSandboxTestFlag(const KeyValueStore& defaults)
{
    return defaults.boolValue(QString::fromLatin1(sandboxTestKey));
}

bool sandboxTestFlag(const KeyValueStore& defaults)
{
    static const bool flag = readSandboxTestFlag(defaults);
    return flag;
}

QString keyForCopy(const QString& key, bool testCopy)
{
    return testCopy ? key + QStringLiteral(".sandbox") : key;
}

} // namespace korvel
