#include "TessiroKorvel/cli/Cli.h"
#include "TessiroKorvel/cli/Configure.h"
#include "TessiroKorvel/shell/LaunchMode.h"
#include "TessiroKorvel/shell/OpenAtLogin.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/shell/TessiroKorvelApp.h"
#include "TessiroKorvel/webview/OnDemandWebRenderer.h"
#include "platform/LargeBuffers.h"
#include "platform/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvel;

namespace {

// Web pages are drawn by the browser engine, whose views need a widgets application.
std::shared_ptr<PageRenderer> browserEngine(const SupportFolder& support)
{
    return std::make_shared<OnDemandWebRenderer>(support);
}

CliEnvironment commandLineEnvironment(const ProgramServices& services)
{
    CliEnvironment environment;
    environment.makeModel = [&services](std::function<void(const QString&)> print) {
        AppModel::Collaborators collaborators = services.modelCollaborators();
        collaborators.makeUpdateRunner = [&services](AppModel& model) { return services.makeUpdateRun(model); };
        collaborators.print = std::move(print);
        // The photo server's key given for this run stands in for the stored one.
        const QString key = qEnvironmentVariable("KORVEL_IMMICH_KEY");
        if (!key.isEmpty())
            collaborators.immichKey = [key](const QString&) { return std::optional<QString>(key); };
        return std::make_unique<AppModel>(std::move(collaborators));
    };
    environment.defaults = services.defaults();
    environment.sources = services.sources();
    environment.calendars = services.calendars();
    environment.lookUpCity = CLI::placeSearch(services.sources(), LocalCalendar());
    environment.loginItem = services.loginItem();
    environment.immich = services.pictures()->immich();
    environment.picturesReadable = services.modelCollaborators().picturesReadable;
    environment.webPages = services.webPages();
    return environment;
}

// The welcome window's switch over the autostart entry the command line also writes.
class LoginSwitch final : public OpenAtLogin
{
public:
    explicit LoginSwitch(std::shared_ptr<LoginItem> item)
        : m_item(std::move(item))
    {
    }
    bool isEnabled() const override { return m_item->isOn(); }
    std::optional<QString> setEnabled(bool on) override { return m_item->setOn(on); }

private:
    std::shared_ptr<LoginItem> m_item;
};

int g_signalPipe[2] = { -1, -1 };

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Logging out or `kill` ends the program as Quit does: the event loop returns and
// everything is put away in order.
void quitOnTermination(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessiro Korvel"));
    QApplication::setDesktopFileName(QString::fromLatin1(ProgramServices::desktopId));
    // The panel and the windows come and go; the tray icon keeps the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTermination(app);

    const ProgramServices services(browserEngine);
    LoginSwitch login(services.loginItem());
    TessiroKorvelApp::Options options;
    options.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    options.makeUpdateRunner = [&services](AppModel& model) { return services.makeUpdateRun(model); };
    options.login = &login;
    TessiroKorvelApp korvel(services, std::move(options));
    QObject::connect(&korvel, &TessiroKorvelApp::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    korvel.start();
    return QApplication::exec();
}

// The command word, as the command line will read it.
QString commandWord(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return CLI::split(CLI::commandLineOf(arguments)).word(0);
}

} // namespace

int main(int argc, char** argv)
{
    log::installHandler(ProgramServices::journalIdentifier);
    // Cards and web pages are drawn into 4K pictures again and again; freed, they go back.
    returnLargeBuffersWhenFreed();
    // The browser engine shares its graphics context with the application's; that can only
    // be asked for before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Decided before any application object exists: the command line gets no display, and
    // no widgets except for "web", whose pages are drawn in the browser engine's views.
    switch (launchMode(argc, argv)) {
    case LaunchMode::commandLine: {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (commandWord(argc, argv) == QLatin1String("web")) {
            QApplication app(argc, argv);
            const ProgramServices services(browserEngine);
            return CLI::cliMain(commandLineEnvironment(services));
        }
        QGuiApplication app(argc, argv);
        const ProgramServices services;
        return CLI::cliMain(commandLineEnvironment(services));
    }
    case LaunchMode::application:
        return runApplication(argc, argv);
    }
    return 1;
}
