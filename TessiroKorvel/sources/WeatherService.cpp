/*
 * Builds a failure's message from its kind: noResults quotes the typed text, bad puts "weather
 * service: " before the message.
 */
#include "TessiroKorvel/sources/WeatherService.h"

namespace korvel::WeatherService {

Failure::Failure(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
{
    // Runs last, since description reads both fields.
    setWhat();
}

QString Failure::description() const
{
    switch (m_kind) {
    case Kind::noResults:
        return QStringLiteral("no place called \u201C") + m_text + QStringLiteral("\u201D");
    case Kind::bad:
        return QStringLiteral("weather service: ") + m_text;
    }
    // Reached only for a kind outside the enum; the text is returned bare.
    return m_text;
}

} // namespace korvel::WeatherService
