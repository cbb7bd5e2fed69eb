#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// Where a decoder stands in a JSON document ("screens[0].kind.appleTV._0").
// Built on the stack as decoding descends and turned into text only for an error,
// so it must not outlive the path it was made from.
class JsonPath
{
public:
    JsonPath() = default;
    JsonPath(const JsonPath& parent, std::string_view key)
        : m_parent(&parent)
        , m_key(key)
    {
    }
    JsonPath(const JsonPath& parent, std::size_t index)
        : m_parent(&parent)
        , m_index(index)
        , m_isIndex(true)
    {
    }
    JsonPath& operator=(const JsonPath&) = delete;

    std::string toString() const
    {
        std::string text = m_parent ? m_parent->toString() : std::string();
        if (!m_parent)
            return text;
        if (m_isIndex)
            return text + '[' + std::to_string(m_index) + ']';
        return text.empty() ? std::string(m_key) : text + '.' + std::string(m_key);
    }

private:
    const JsonPath* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_isIndex = false;
};

} // namespace korvel
