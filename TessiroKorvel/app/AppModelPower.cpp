// Turning a screen's TV on and off: a Frame through standby and wake, an Apple TV through
// the Apple TV link.

#include "TessiroKorvel/app/AppModel.h"

#include "frametv/FramePower.h"
#include "frametv/TVDeviceInfo.h"

#include <QPointer>

namespace korvel {

namespace {

QString remoteAccount(const QString& host)
{
    return QStringLiteral("remote:") + host;
}

} // namespace

QCoro::Task<std::optional<QString>> AppModel::setScreenPower(QUuid screenID, bool on)
{
    const std::optional<Screen> screen = screenWithID(screenID);
    if (!screen)
        co_return QStringLiteral("That screen is gone.");
    QPointer<AppModel> guard(this);
    std::exception_ptr failure;
    if (const FrameRef* ref = screen->kind.frameRef()) {
        try {
            co_await setFramePower(*screen, *ref, on);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return std::nullopt;
        co_return errorText(failure);
    }
    if (!appleTV() || !appleTV()->canSetPower(*screen))
        co_return screen->name + QStringLiteral(" isn't paired for wake and sleep yet.");
    try {
        co_await setAppleTVPower(*screen, on);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    // The failure's own sentence, as the switch's power lines give it.
    const QString text = guard ? guard->errorText(failure, *screen) : errorText(failure);
    if (guard)
        log((on ? QStringLiteral("Couldn't wake ") : QStringLiteral("Couldn't sleep ")) + screen->name
                + QStringLiteral(": ") + text,
            true);
    co_return text;
}

QCoro::Task<> AppModel::setFramePower(Screen screen, FrameRef ref, bool on)
{
    // Power does not queue on the Frame service's gate: it opens remote-control and art
    // connections of its own and may overlap an update or a status check of the same TV.
    QPointer<AppModel> guard(this);
    std::shared_ptr<vantrel::Keychain> keychain = m_collaborators.keychain;
    const vantrel::FramePower::Environment environment = m_collaborators.power;
    const QString host = ref.host;
    const std::optional<QString> token = keychain->load(remoteAccount(host));

    std::optional<vantrel::TVDeviceInfo> probed;
    try {
        probed = co_await vantrel::TVDeviceInfo::fetch(
            host, powerProbeLimit, environment.link.clock, environment.infoPort);
    } catch (...) {
        // A TV that does not answer is woken by its recorded address; standby checks again itself.
    }
    if (!guard)
        co_return;
    std::optional<QString> mac = ref.mac;
    if (probed && probed->wifiMac && !probed->wifiMac->isEmpty() && probed->wifiMac != ref.mac) {
        mac = probed->wifiMac;
        // Learnt for a later Wake-on-LAN; used below even when the screen has gone meanwhile.
        DashSettings changed = m_settings;
        for (Screen& s : changed.screens) {
            if (s.id == screen.id && s.kind.frameRef())
                s.kind = Screen::Kind::frame(FrameRef { ref.host, ref.name, mac });
        }
        setSettings(changed);
    }

    const auto keepToken = [keychain, host, token](const std::optional<QString>& issued) {
        if (issued && issued != token)
            keychain->save(issued, remoteAccount(host));
    };
    if (on) {
        if (!mac)
            throw PushError::failed(QStringLiteral("Korvel doesn't know ") + screen.name
                + QStringLiteral("'s network address yet; turn it on with the remote once"));
        announceStep(QStringLiteral("Waking ") + screen.name + QStringLiteral("…"));
        const std::optional<QString> issued = co_await vantrel::FramePower::wake(
            host, *mac, FrameService::clientName, frameWakeLimit, token, {}, environment);
        keepToken(issued);
        if (guard)
            log(screen.name + QStringLiteral(" is on, in Art Mode"));
        co_return;
    }
    announceStep(QStringLiteral("Turning ") + screen.name + QStringLiteral("'s screen off…"));
    const std::optional<QString> issued
        = co_await vantrel::FramePower::standby(host, token, FrameService::clientName, {}, environment);
    keepToken(issued);
    if (guard)
        log(screen.name + QStringLiteral("'s screen is off"));
}

QCoro::Task<> AppModel::setAppleTVPower(Screen screen, bool on)
{
    if (!appleTV() || !appleTV()->canSetPower(screen))
        throw PushError::failed(screen.name + QStringLiteral(" isn't paired for wake and sleep"));
    std::shared_ptr<AppleTVLink> link = m_collaborators.appleTV;
    co_await link->setPower(std::move(screen), on);
}

} // namespace korvel
