/*
 * Accepts text as a web address only when the trimmed text parses in strict mode, is absolute,
 * uses http or https in any letter case, and has a non-empty host.
 */
#include "TessiroKorvel/model/WebAddress.h"

namespace korvel {

std::optional<QUrl> parseWebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace korvel
