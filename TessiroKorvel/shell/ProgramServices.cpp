/*
 * Builds the run's shared collaborators once and hands out, over them, the model's collaborators
 * and new update runs. The test-copy flag read from the defaults chooses the support folder's
 * name. Without a page-renderer factory, web pages go to an engine that always fails.
 */
#include "TessiroKorvel/shell/ProgramServices.h"

#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/model/SandboxTestFlag.h"
#include "TessiroKorvel/shell/LiveSources.h"
#include "TessiroKorvel/web/PageError.h"
#include "platform/IniKeyValueStore.h"

#include <QCoreApplication>

namespace korvel {

namespace {

// Runs without the browser engine: a page whose kept picture is fresh is still shown.
class NoPageEngine final : public PageRenderer
{
public:
    // This always throws. The co_return only makes the body a coroutine, so the failure travels
    // inside the task.
    QCoro::Task<QImage> render(Request) override
    {
        throw PageError::failed(
            QStringLiteral("web pages are drawn by the running Korvel and by \"korvel --cli web render\" only"));
        co_return QImage();
    }
};

} // namespace

// Members are initialised in declaration order, which is also the order they are used in here. The
// test flag reads the defaults, the support folder reads the flag, the tokens and pictures read
// the secrets, and the pictures read the sources' HTTP client. Reordering the header's members
// would use them before they exist.
ProgramServices::ProgramServices(MakePageRenderer makePageRenderer)
    : m_defaults(
        std::make_shared<IniKeyValueStore>(IniKeyValueStore::userFilePath(QString::fromUtf8(defaultsFileName))))
    , m_secrets(std::make_shared<SecretServiceStore>(QByteArray(secretSchemaName)))
    , m_clock(systemClock())
    , m_testCopy(readSandboxTestFlag(*m_defaults))
    , m_supportFolder(
          SupportFolder::inDataHome(QString::fromUtf8(m_testCopy ? testCopySupportFolderName : supportFolderName)))
    , m_tokens(std::make_shared<vantrel::Keychain>(m_secrets, QString::fromUtf8(tokenServiceName)))
    , m_sources(std::make_shared<Sources>(
          m_clock, LocalCalendar(), Sources::Services { .desktopId = QString::fromUtf8(desktopId) }))
    , m_loginItem(std::make_shared<LoginItem>(QString::fromUtf8(autostartFileName), QString::fromUtf8(programName),
          QStringList { QCoreApplication::applicationFilePath() }))
    , m_pictures(std::make_shared<PictureSources>(
          std::make_shared<ImmichPictures>(m_sources->http(), ImmichKeyStore(m_secrets)),
          PicturesLibrary(PicturesLibrary::userPicturesFolder())))
    , m_calendars(std::make_shared<EdsCalendarService>(m_clock))
    , m_modelCalendars(std::make_shared<DesktopCalendars>(m_calendars))
{
    // This is set in the body because it needs the support folder built above.
    m_webPages = std::make_shared<WebSlides>(
        makePageRenderer ? makePageRenderer(m_supportFolder) : std::make_shared<NoPageEngine>(), m_supportFolder);
}

AppModel::Collaborators ProgramServices::modelCollaborators() const
{
    AppModel::Collaborators c;
    c.clock = m_clock;
    c.defaults = m_defaults;
    c.supportFolder = m_supportFolder;
    c.testCopy = m_testCopy;
    c.keychain = m_tokens;
    c.calendars = m_modelCalendars;
    // A new library is built on each call, so access is checked whenever it is asked for, not once
    // at startup.
    c.picturesReadable = [] { return PicturesLibrary(PicturesLibrary::userPicturesFolder()).hasAccess(); };
    return c;
}

std::unique_ptr<UpdateRunner> ProgramServices::makeUpdateRun(AppModel& model) const
{
    return std::make_unique<UpdateRun>(model, liveSnapshotSources(m_sources, m_pictures, m_calendars, m_webPages));
}

} // namespace korvel
