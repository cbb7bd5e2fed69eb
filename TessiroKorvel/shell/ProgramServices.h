#pragma once

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/shell/DesktopCalendars.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/sources/PictureSources.h"
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/web/PageRenderer.h"
#include "TessiroKorvel/web/WebSlides.h"
#include "frametv/Keychain.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/LoginItem.h"
#include "platform/SecretStore.h"
#include "platform/SupportFolder.h"

#include <functional>
#include <memory>

namespace korvel {

// The real collaborators of one run, built once by main() and handed by constructor to
// the central model, the command line and the tray application, so none of them
// reaches for a global.
//
// The names below are where the user's data lives: the settings file, the support
// folder, the keyring items. Changing one leaves that data behind.
class ProgramServices
{
public:
    static constexpr const char* journalIdentifier = "korvel";
    static constexpr const char* defaultsFileName = "Tessiro Korvel/defaults.ini";
    static constexpr const char* supportFolderName = "Tessiro Korvel";
    static constexpr const char* testCopySupportFolderName = "Tessiro Korvel-Sandbox";
    static constexpr const char* secretSchemaName = "com.orvantis.Tessiro.korvel.Secret";
    static constexpr const char* tokenServiceName = "com.orvantis.Tessiro.korvel.tv-token";
    // The name under which the desktop's location service asks the user's consent.
    static constexpr const char* desktopId = "korvel";
    // The autostart entry that opens the program at login, and the name it shows there.
    static constexpr const char* autostartFileName = "korvel.desktop";
    static constexpr const char* programName = "Tessiro Korvel";

    // Draws web pages, over the support folder the run keeps its browser data in.
    using MakePageRenderer = std::function<std::shared_ptr<PageRenderer>(const SupportFolder& support)>;

    // Reads the test-copy flag from the user defaults once; it holds for the whole run.
    // Without `makePageRenderer` the run draws no web page (the browser engine needs a
    // widgets application), but still takes the pictures earlier drawings kept while they
    // are fresh.
    explicit ProgramServices(MakePageRenderer makePageRenderer = {});

    // The user defaults, in $XDG_CONFIG_HOME.
    const std::shared_ptr<KeyValueStore>& defaults() const { return m_defaults; }
    const std::shared_ptr<SecretStore>& secrets() const { return m_secrets; }
    const std::shared_ptr<Clock>& clock() const { return m_clock; }
    // True for a test copy: its own settings keys and support folder, Frames left alone.
    bool testCopy() const { return m_testCopy; }
    const SupportFolder& supportFolder() const { return m_supportFolder; }
    // The Frame TV tokens, under the program's own service name.
    const std::shared_ptr<vantrel::Keychain>& tokens() const { return m_tokens; }
    // The outside sources (weather, news, places, location) over one HTTP client.
    const std::shared_ptr<Sources>& sources() const { return m_sources; }
    // Opening the program at login: this program file, started without arguments.
    const std::shared_ptr<LoginItem>& loginItem() const { return m_loginItem; }
    // The cards' pictures: the folder, the Pictures albums and the photo server, which
    // keeps the pictures it showed lately for the whole run.
    const std::shared_ptr<PictureSources>& pictures() const { return m_pictures; }
    // The desktop's calendars and to-do lists: one connection to the calendar store for
    // the model, the update run and the command line's own calendar commands.
    const std::shared_ptr<EdsCalendarService>& calendars() const { return m_calendars; }
    // The one keeper of the web-page cards' pictures.
    const std::shared_ptr<WebSlides>& webPages() const { return m_webPages; }

    // What the central model is made with in this run: the clock, the settings file, the
    // support folder, the tokens, the calendars. The caller adds the update pipeline and,
    // for the command line, where echo lines are printed.
    AppModel::Collaborators modelCollaborators() const;
    // The update pipeline over the real sources, for `makeUpdateRunner`.
    std::unique_ptr<UpdateRunner> makeUpdateRun(AppModel& model) const;

private:
    std::shared_ptr<KeyValueStore> m_defaults;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<Clock> m_clock;
    bool m_testCopy;
    SupportFolder m_supportFolder;
    std::shared_ptr<vantrel::Keychain> m_tokens;
    std::shared_ptr<Sources> m_sources;
    std::shared_ptr<LoginItem> m_loginItem;
    std::shared_ptr<PictureSources> m_pictures;
    std::shared_ptr<EdsCalendarService> m_calendars;
    std::shared_ptr<DesktopCalendars> m_modelCalendars;
    std::shared_ptr<WebSlides> m_webPages;
};

} // namespace korvel
