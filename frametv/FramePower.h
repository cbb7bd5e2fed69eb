#pragma once

#include "frametv/LinkContext.h"
#include "frametv/RemoteControl.h"
#include "frametv/TVDeviceInfo.h"
#include "frametv/WakeOnLAN.h"
#include "platform/CancelToken.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vantrel {

// Turning a Frame's screen off and on and switching it between Art Mode and TV mode. Each
// sequence opens and closes its own connections, polls the TV until it reports the wanted state
// or its limit passes, and returns the channel token to keep (the TV may issue a new one).
namespace FramePower {

// Reports what a sequence is doing, one line at a time.
using Progress = std::function<void(const QString&)>;

// Where the sequences reach the TV and the network; tests point them at loopback.
struct Environment
{
    LinkContext link;
    int channelPort = RemoteControl::securePort;
    int infoPort = TVDeviceInfo::defaultPort;
    quint16 wakePort = WakeOnLAN::defaultPort;
    std::function<QStringList()> broadcastAddresses = [] { return WakeOnLAN::broadcastAddresses(); };
    // Cancelling makes the next pause of a sequence fail with korvel::Cancelled.
    korvel::CancelToken cancel;
};

// Puts a Frame whose screen is on into standby by holding its power key, at most twice.
QCoro::Task<std::optional<QString>> standby(
    QString host, std::optional<QString> token, QString clientName, Progress progress, Environment environment);
// Wakes the Frame (Wake-on-LAN and the power key) and then switches it to Art Mode.
QCoro::Task<std::optional<QString>> wake(QString host, QString mac, QString clientName, std::chrono::milliseconds limit,
    std::optional<QString> token, Progress progress, Environment environment);
// Makes sure the Frame answers and is on; without a MAC address no packet is ever sent.
QCoro::Task<std::optional<QString>> wakeIfNeeded(QString host, std::optional<QString> mac, QString clientName,
    std::optional<QString> token, std::chrono::milliseconds limit, Progress progress, Environment environment);
// Switches to Art Mode (true) or TV mode, believing the status only on a fresh connection.
QCoro::Task<std::optional<QString>> setMode(bool artMode, QString host, QString clientName,
    std::optional<QString> token, std::chrono::milliseconds limit, Progress progress, Environment environment);
// Holds the power key for 3.5 s over the remote-control channel.
QCoro::Task<std::optional<QString>> holdPower(
    QString host, std::optional<QString> token, QString clientName, Progress progress, Environment environment);
// The TV's power state ("on" when it reports none).
QCoro::Task<QString> powerState(QString host, std::chrono::milliseconds limit, Environment environment);

} // namespace FramePower
} // namespace vantrel
