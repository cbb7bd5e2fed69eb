#include "TessiroKorvel/web/SignInAddress.h"

#include "TessiroKorvel/model/WebAddress.h"

namespace korvel {

std::optional<QUrl> signInAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    return parseWebAddress(text);
}

} // namespace korvel
