#pragma once

#include <QString>
#include <optional>

namespace korvel {

// Whether the program opens when the user logs in: the one operation behind the welcome
// window's switch, the General tab and the command line.
class OpenAtLogin
{
public:
    virtual ~OpenAtLogin() = default;
    virtual bool isEnabled() const = 0;
    // None when done, else the sentence to show under the switch.
    virtual std::optional<QString> setEnabled(bool on) = 0;
};

} // namespace korvel
