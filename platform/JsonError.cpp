/*
 * Builds JsonErrors whose what() text is the path and the reason joined by ": ", or the reason
 * alone at the document root. It also rebuilds an error with a path one level further out as a
 * writer's failure passes back through containers.
 */
#include "platform/JsonError.h"

namespace korvel {
namespace {

std::string message(const std::string& path, const std::string& reason)
{
    return path.empty() ? reason : path + ": " + reason;
}

} // namespace

JsonError::JsonError(Kind kind, std::string path, std::string reason)
    : std::runtime_error(message(path, reason))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

JsonError JsonError::keyNotFound(const JsonPath& path)
{
    return JsonError(Kind::keyNotFound, path.toString(), "The key is missing.");
}

JsonError JsonError::valueNotFound(const JsonPath& path)
{
    return JsonError(Kind::valueNotFound, path.toString(), "The value is null.");
}

JsonError JsonError::typeMismatch(const JsonPath& path, const std::string& expected)
{
    return JsonError(Kind::typeMismatch, path.toString(), "Expected " + expected + ".");
}

JsonError JsonError::dataCorrupted(const JsonPath& path, const std::string& reason)
{
    return JsonError(Kind::dataCorrupted, path.toString(), reason);
}

JsonError JsonError::inKey(std::string_view key) const
{
    std::string outer(key);
    // An inner index joins without a dot and an inner key with one: key "screens" over "[0].kind"
    // gives "screens[0].kind", and over "kind" gives "screens.kind".
    if (!m_path.empty())
        outer += m_path.front() == '[' ? m_path : '.' + m_path;
    return JsonError(m_kind, outer, m_reason);
}

JsonError JsonError::atIndex(std::size_t index) const
{
    std::string outer = '[' + std::to_string(index) + ']';
    if (!m_path.empty())
        outer += m_path.front() == '[' ? m_path : '.' + m_path;
    return JsonError(m_kind, outer, m_reason);
}

} // namespace korvel
