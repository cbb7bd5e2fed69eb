#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace korvel {

// What the sign-in browser loads for a typed address: "https://" goes in front of
// text without a scheme; none when the result is no http or https address.
std::optional<QUrl> signInAddress(const QString& typed);

} // namespace korvel
