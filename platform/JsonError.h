#pragma once

#include "platform/JsonPath.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace korvel {

// A JSON document that cannot be read or a value that cannot be written. Never
// carries the document's content, only where it failed and why, so it can be logged.
class JsonError : public std::runtime_error
{
public:
    enum class Kind {
        keyNotFound, // a required key is missing
        valueNotFound, // a required key holds null
        typeMismatch, // a value of another JSON type (or an object of another shape)
        dataCorrupted, // the right type but unreadable: a bad UUID, a name of no case, not JSON at all
        invalidValue, // writing: a number that JSON cannot hold
    };

    JsonError(Kind kind, std::string path, std::string reason);

    static JsonError keyNotFound(const JsonPath& path);
    static JsonError valueNotFound(const JsonPath& path);
    static JsonError typeMismatch(const JsonPath& path, const std::string& expected);
    static JsonError dataCorrupted(const JsonPath& path, const std::string& reason);

    Kind kind() const { return m_kind; }
    // "screens[0].kind", empty for the document itself.
    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }
    // The reason alone, as a sentence for the user.
    QString description() const { return QString::fromStdString(m_reason); }

    // The same error one level further out (writers learn the path on the way back).
    JsonError inKey(std::string_view key) const;
    JsonError atIndex(std::size_t index) const;

private:
    Kind m_kind;
    std::string m_path;
    std::string m_reason;
};

} // namespace korvel
