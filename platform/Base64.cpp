/*
 * Wraps Qt's Base64 codec, with strict checks before decoding.
 */
#include "platform/Base64.h"

namespace korvel {

QString Base64::encode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> Base64::decode(QStringView text)
{
    // A length that is not a multiple of 4, such as 6 characters, means missing padding and gives
    // no value.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Non-ASCII text is refused before toLatin1 narrows each character to one byte.
    for (QChar c : text) {
        if (c.unicode() >= 128)
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace korvel
