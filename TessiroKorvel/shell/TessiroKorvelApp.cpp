/*
 * Creates and connects the application's objects, then starts it. The constructor builds the
 * model, with an update runner taken from the options or from the services, the release checker,
 * the window registry, the panel and, when a tray exists, its icon. `start` claims the
 * single-instance lock and starts services, except in a test copy, then shows the icon or the
 * panel and opens any windows asked for at launch. All quit requests lead to this object's
 * `quitRequested`.
 */
#include "TessiroKorvel/shell/TessiroKorvelApp.h"

#include "TessiroKorvel/app/AppLog.h"
#include "TessiroKorvel/shell/ColorScheme.h"
#include "TessiroKorvel/shell/MenuBarIcon.h"
#include "TessiroKorvel/shell/MenuBarPanel.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/shell/SingleInstance.h"
#include "TessiroKorvel/shell/UpdateCheck.h"
#include "TessiroKorvel/shell/WelcomeView.h"
#include "TessiroKorvel/shell/WindowRegistry.h"
#include "TessiroKorvel/sources/HttpClient.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>

namespace korvel {

TessiroKorvelApp::TessiroKorvelApp(const ProgramServices& services, Options options, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_options(std::move(options))
    , m_scheme(std::make_unique<ColorScheme>())
    , m_windows(std::make_unique<WindowRegistry>())
    , m_http(std::make_shared<HttpClient>(services.clock()))
{
    AppModel::Collaborators collaborators = services.modelCollaborators();
    collaborators.makeUpdateRunner
        = [make = m_options.makeUpdateRunner, &services](AppModel& model) -> std::unique_ptr<UpdateRunner> {
        return make ? make(model) : services.makeUpdateRun(model);
    };
    m_model = std::make_unique<AppModel>(std::move(collaborators));

    UpdateCheck::Environment release;
    release.manifest = UpdateCheck::manifestUrl();
    release.currentBuild = UpdateCheck::currentBuild();
    release.clock = services.clock();
    release.http = m_http;
    release.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    m_updates = std::make_unique<UpdateCheck>(std::move(release));

    // The welcome window is built only when it is first opened, using the registry, defaults,
    // login option and scheme.
    m_windows->add(WindowRegistry::welcome,
        { [this](const QString&) -> QWidget* {
             return new WelcomeView(*m_windows, m_services.defaults(), m_options.login, *m_scheme);
         },
            {} });

    m_panel = std::make_unique<MenuBarPanel>(*m_model, *m_updates, *m_windows, *m_scheme);
    connect(m_panel.get(), &MenuBarPanel::quitRequested, this, &TessiroKorvelApp::quitRequested);
    if (m_options.trayAvailable) {
        // With a tray the panel is a popup that closes when focus leaves it. Without one it is an
        // ordinary window.
        m_panel->setWindowFlags(Qt::Popup);
        m_icon = std::make_unique<MenuBarIcon>(*m_model);
        connect(m_icon.get(), &MenuBarIcon::activated, this, &TessiroKorvelApp::showPanel);
        connect(m_icon.get(), &MenuBarIcon::quitRequested, this, &TessiroKorvelApp::quitRequested);
    } else {
        m_panel->setWindowFlags(Qt::Window);
    }
}

TessiroKorvelApp::~TessiroKorvelApp()
{
    // The views read the model: they go first.
    m_icon.reset();
    m_panel.reset();
    m_windows.reset();
}

void TessiroKorvelApp::start()
{
    // A test copy skips the lock, the services, the daily update check and the device refreshes.
    if (!m_model->isTestCopy()) {
        m_single = std::make_unique<SingleInstance>(
            m_model->supportFolder(), m_services.clock(), [model = QPointer(m_model.get())](const QString& line) {
                if (model)
                    model->log(line);
            });
        connect(m_single.get(), &SingleInstance::quitRequested, this, &TessiroKorvelApp::quitRequested);
        // The claim comes before the services start, so a newer copy can make this one quit before
        // it does any work.
        m_single->claim(SingleInstance::thisProcess());
        m_model->startServices();
        m_updates->startDaily();
        m_model->refreshFrames();
        m_model->refreshAppleTVLinks();
    }

    if (m_icon) {
        m_icon->show();
        qCInfo(lcApp) << "Tessiro Korvel is running in the tray";
    } else {
        qCInfo(lcApp) << "Tessiro Korvel is running; this desktop has no tray, so the panel opens as a window";
        m_panel->show();
    }
    launchTask();
}

void TessiroKorvelApp::launchTask()
{
    const std::shared_ptr<KeyValueStore>& defaults = m_services.defaults();
    // A non-empty stored word opens the settings window at that word.
    if (const std::optional<QVariant> word = defaults->value(openSettingsKey); word && !word->toString().isEmpty())
        m_windows->open(WindowRegistry::settings, word->toString());
    // Welcome opens only if it was never shown and no screens are set up.
    if (!m_model->isTestCopy() && !defaults->boolValue(WelcomeView::shownKey) && m_model->settings().screens.empty())
        m_windows->open(WindowRegistry::welcome);
    if (defaults->boolValue(openPreviewKey))
        m_windows->open(WindowRegistry::preview);
}

void TessiroKorvelApp::showPanel()
{
    // Clicking the icon again while the panel is open hides it.
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    m_panel->refresh();
    // Refreshing and adjusting the size before reading `sizeHint` places the panel according to
    // its new contents.
    m_panel->adjustSize();
    // Next to the icon: under it on a top panel, over it on a bottom one.
    const QRect icon = m_icon ? m_icon->geometry() : QRect();
    // An invalid icon geometry falls back to the primary screen, and a null screen to a 1280×800
    // area.
    QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size = m_panel->sizeHint();
    QPoint at;
    if (icon.isValid()) {
        // The panel is centred on the icon. For an icon centred at y 10 with the area's centre at
        // 540, the panel opens 4 pixels below the icon.
        at = QPoint(icon.center().x() - size.width() / 2,
            icon.center().y() < area.center().y() ? icon.bottom() + 4 : icon.top() - size.height() - 4);
    } else {
        // Without an icon position the panel goes 8 pixels in from the top-right corner.
        at = QPoint(area.right() - size.width() - 8, area.top() + 8);
    }
    // The upper bound never falls below the lower one, as `std::clamp` requires, even for a panel
    // wider than the area. With area right 1919, width 400 and an icon at x 1900, x is clamped
    // from 1700 to 1519.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    m_panel->move(at);
    m_panel->show();
    // Activation gives the popup keyboard focus.
    m_panel->activateWindow();
}

} // namespace korvel
