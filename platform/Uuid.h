#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace korvel {

// UUIDs as the stored documents write them: 36 characters, upper-case
// hexadecimal in groups of 8-4-4-4-12, no braces.
class Uuid
{
public:
    static QString toText(const QUuid& uuid);
    // Only the hyphenated 36-character form (either letter case); braces, blanks
    // or a missing hyphen give no value.
    static std::optional<QUuid> fromText(QStringView text);
    // A random (version 4) UUID.
    static QUuid random();
};

} // namespace korvel
