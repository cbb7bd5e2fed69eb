#pragma once

#include <QString>
#include <exception>
#include <string>

namespace korvel {

// What every source throws when it cannot deliver: the HTTP base's HttpError,
// the weather's and the place search's WeatherService::Failure, the location's
// LocationFinder::Failure. Callers catch this once and show `description()`
// unchanged in notes, banners and the command line.
class SourceFailure : public std::exception
{
public:
    virtual QString description() const = 0;
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    // Subclasses call this once their fields are set.
    void setWhat() { m_what = description().toStdString(); }

private:
    std::string m_what;
};

} // namespace korvel
