#pragma once

#include "frametv/LinkContext.h"
#include "frametv/WSFrame.h"
#include "platform/CancelToken.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace vantrel {

// The client of a Frame's remote-control channel: key presses, typed text and raw commands.
// Operations run on the main thread and interleave only at their waits; callers that share
// one object order their own sequences. Every failure is a FrameError. Destroying the object
// closes the channel.
class RemoteControl
{
public:
    static constexpr int securePort = 8002;

    enum class KeyAction { click, press, release };

    // An app the TV lists as installed.
    struct InstalledApp
    {
        QString id;
        QString name;
        bool operator==(const InstalledApp&) const = default;
    };
    static QString rawValue(KeyAction action);
    static std::optional<KeyAction> keyAction(const QString& rawValue);

    RemoteControl(QString host, int port, QString clientName, std::optional<QString> token,
        std::chrono::milliseconds connectTimeout, LinkContext context);
    ~RemoteControl();
    RemoteControl(const RemoteControl&) = delete;
    RemoteControl& operator=(const RemoteControl&) = delete;

    // The pairing token to keep; replaced when the TV hands out another on connect.
    std::optional<QString> token() const;
    void setToken(std::optional<QString> token);
    // Whether the last connect brought a token different from the one held (or the first one).
    bool issuedToken() const;
    void setIssuedToken(bool issued);
    bool isConnected() const;

    // Opens the channel and waits for the TV to accept this client; returns at once when open.
    QCoro::Task<> connect();
    // Closes with code 1000; does nothing when closed.
    void close();

    // Connects when needed, then sends one key event.
    QCoro::Task<> send(QString key, KeyAction action);
    QCoro::Task<> click(QString key);
    // Presses `key`, presses again every `repeatEvery` (when given and positive) until `duration`
    // has passed, then releases it. A failure or cancellation on the way still sends one release.
    QCoro::Task<> hold(QString key, std::chrono::milliseconds duration,
        std::optional<std::chrono::milliseconds> repeatEvery = std::nullopt, korvel::CancelToken cancel = {});
    // Connects, sends `text` as typed input and, with `end`, the end of input.
    QCoro::Task<> typeText(QString text, bool end);
    // One JSON message on the open channel; never connects.
    QCoro::Task<> sendText(nlohmann::json object);
    // The JSON object of the first message with this event within `limit`.
    QCoro::Task<nlohmann::json> awaitEvent(QString event, std::chrono::milliseconds limit);
    // The next message within `limit`; `label` names it in the time-out error.
    QCoro::Task<WSFrame> receiveFrame(QString label, std::chrono::milliseconds limit);

    // Connects and asks the TV to launch an app; the TV's "ed.apps.launch" answer, or none when
    // it does not come within 4 s (the wait then closes the channel). An app id that
    // TVApps::isValidAppId refuses fails with FrameError::unsupported before anything is sent.
    QCoro::Task<std::optional<nlohmann::json>> launchApp(
        QString appId, QString actionType, std::optional<QString> metaTag = std::nullopt);
    // Connects and asks for the installed apps; an empty list when no answer comes within `limit`.
    QCoro::Task<QList<InstalledApp>> installedApps(std::chrono::milliseconds limit);
    // The apps of an "ed.installedApp.get" event: entries without an "appId" text are left
    // out, and those without a "name" are named by their id.
    static QList<InstalledApp> parseInstalledApps(const nlohmann::json& event);

    class Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace vantrel
