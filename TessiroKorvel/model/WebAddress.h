#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace korvel {

// A typed web address: trimmed, absolute, http or https, with a host. None otherwise.
std::optional<QUrl> parseWebAddress(const QString& text);

} // namespace korvel
