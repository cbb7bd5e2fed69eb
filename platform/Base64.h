#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvel {

// Standard Base64 with padding, as byte data is written in stored documents.
class Base64
{
public:
    static QString encode(const QByteArray& bytes);
    // Strict: an unknown character or missing padding gives no value.
    static std::optional<QByteArray> decode(QStringView text);
};

} // namespace korvel
