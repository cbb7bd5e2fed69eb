#pragma once

#include "TessiroKorvel/app/AppModel.h"

#include <QObject>
#include <functional>
#include <memory>

namespace korvel {

class ColorScheme;
class HttpClient;
class MenuBarIcon;
class MenuBarPanel;
class OpenAtLogin;
class ProgramServices;
class SingleInstance;
class UpdateCheck;
class WindowRegistry;

// The tray application: makes the one central model, claims the single running copy, starts
// the model's services, the daily release check and the launch checks of the TVs, and shows
// the tray icon with its panel, or the panel as a window where the desktop has no tray.
// Main thread only.
class TessiroKorvelApp : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool trayAvailable = false;
        // The update pipeline; none: the one over the run's real sources.
        std::function<std::unique_ptr<UpdateRunner>(AppModel&)> makeUpdateRunner;
        // None: the welcome window has no login switch.
        OpenAtLogin* login = nullptr;
    };

    static inline const QString openSettingsKey = QStringLiteral("openSettings");
    static inline const QString openPreviewKey = QStringLiteral("openPreview");

    TessiroKorvelApp(const ProgramServices& services, Options options, QObject* parent = nullptr);
    ~TessiroKorvelApp() override;

    // Starts what a normal copy runs, then opens the windows the launch flags ask for.
    void start();
    // Opens the windows the launch flags ask for: settings, welcome (on a first launch
    // without screens), preview.
    void launchTask();

    AppModel& model() { return *m_model; }
    MenuBarPanel& panel() { return *m_panel; }
    WindowRegistry& windows() { return *m_windows; }
    // None where the desktop has no tray.
    MenuBarIcon* trayIcon() { return m_icon.get(); }

signals:
    void quitRequested();

private:
    void showPanel();

    const ProgramServices& m_services;
    Options m_options;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<ColorScheme> m_scheme;
    std::unique_ptr<WindowRegistry> m_windows;
    std::shared_ptr<HttpClient> m_http;
    std::unique_ptr<UpdateCheck> m_updates;
    std::unique_ptr<SingleInstance> m_single;
    std::unique_ptr<MenuBarPanel> m_panel;
    std::unique_ptr<MenuBarIcon> m_icon;
};

} // namespace korvel
