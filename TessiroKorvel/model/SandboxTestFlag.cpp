/*
 * Reads the test-copy flag and gives a test copy its own settings keys.
 */
#include "TessiroKorvel/model/SandboxTestFlag.h"

namespace korvel {

bool readSandboxTestFlag(const KeyValueStore& defaults)
{
    return defaults.boolValue(QString::fromLatin1(sandboxTestKey));
}

QString keyForCopy(const QString& key, bool testCopy)
{
    // Example: "screens" becomes "screens.sandbox" in a test copy and stays "screens" otherwise.
    return testCopy ? key + QStringLiteral(".sandbox") : key;
}

} // namespace korvel
