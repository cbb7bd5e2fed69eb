#pragma once

#include "platform/SupportFolder.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWebEngineProfile;

namespace korvel {

// The one browser profile of the program, kept in the support folder's "WebEngine"
// folder and shared by the off-screen page renderer and the sign-in browser, so a
// sign-in carries over to every later drawing. Outlives every page made with it.
//
// The engine kills the whole process when it starts as root with its sandbox on, so
// as root the profile is not made at all unless the user turned the sandbox off; the
// program never turns it off itself, and says on standard error what to do.
class WebProfile
{
public:
    explicit WebProfile(const SupportFolder& support);
    ~WebProfile();
    WebProfile(const WebProfile&) = delete;
    WebProfile& operator=(const WebProfile&) = delete;

    // None when the engine can't run here (see rootProblem()).
    QWebEngineProfile* profile() const { return m_profile.get(); }
    // Why there is no profile, in words for the card ("web pages can't be drawn …").
    static QString unavailableText();

    // The advice printed when the engine would refuse to run: as root (`euid` 0) with
    // neither QTWEBENGINE_DISABLE_SANDBOX set nor "--no-sandbox" among the engine's flags.
    static std::optional<QString> rootProblem(
        unsigned euid, bool sandboxOffVariable, const QString& chromiumFlags, const QStringList& arguments);
    // The same for this process.
    static std::optional<QString> rootProblemHere();

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};

} // namespace korvel
