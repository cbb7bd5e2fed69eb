#pragma once

#include "TessiroKorvel/sources/SourceFailure.h"

#include <QString>

namespace korvel::WeatherService {

// The weather source's own failure, also the place search's.
class Failure : public SourceFailure
{
public:
    enum class Kind {
        noResults, // the place search found nothing for the typed name
        bad, // the service refused: "HTTP 503"
    };

    static Failure noResults(QString typed) { return Failure(Kind::noResults, std::move(typed)); }
    static Failure bad(QString message) { return Failure(Kind::bad, std::move(message)); }

    Kind kind() const { return m_kind; }
    // The typed name, or the message.
    const QString& text() const { return m_text; }
    // "no place called “Atlantis”", "weather service: HTTP 503".
    QString description() const override;

    bool operator==(const Failure& other) const { return m_kind == other.m_kind && m_text == other.m_text; }

private:
    Failure(Kind kind, QString text);

    Kind m_kind;
    QString m_text;
};

} // namespace korvel::WeatherService
