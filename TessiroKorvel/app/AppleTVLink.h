#pragma once

#include "TessiroKorvel/app/DrawnCard.h"
#include "TessiroKorvel/model/AppleTVRef.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/Screen.h"

#include <QString>
#include <QUuid>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// What the model asks of the Apple TVs: commands to the Tessiro app, each in a session of its
// own and one at a time across all TVs, and wake and sleep over the Companion link. The
// operations fail with the link's own errors, which `describeError` words for the user.
class AppleTVLink
{
public:
    // One Tessiro wire command; every key and value is text.
    using Command = std::map<QString, QString>;

    // An Apple TV's AirPlay identity, as the link learnt it.
    struct AirPlayDevice
    {
        QString name;
        QString deviceID;
        QString address;
    };

    // How the last check or session with a screen's TV went.
    struct Link
    {
        enum class State { unknown, checking, connected, failed };
        State state = State::unknown;
        QString message; // the failure's text
    };

    // The cards of one push to a screen's TV and how it shows them.
    struct CardPush
    {
        std::vector<DrawnCard> cards; // in deck order
        DashSettings settings; // as the screen's channel shows them
        bool full = false; // the whole deck: the program's other cards come down
        std::optional<int> paceMinutes; // set on the TV when given
        bool showNew = false; // bring the deck's first card to the front
    };

    virtual ~AppleTVLink() = default;

    // Hangs the cards on the TV and takes down the ones they replace; the kinds that went up.
    // Until the link can hang cards, no TV is found.
    virtual QCoro::Task<std::vector<CardKind>> hangCards(Screen screen, AppleTVRef ref, CardPush push);
    // Sets how many minutes each card stays up on the TV.
    virtual QCoro::Task<> sendPace(Screen screen, AppleTVRef ref, int minutes);

    // Sends a play command ("cmd" is added) when the app accepts one, then records the TV's status.
    virtual QCoro::Task<> play(Screen screen, AppleTVRef ref, Command command) = 0;
    // Shares the photo server's address and key with the app.
    virtual QCoro::Task<> sharePhotoServer(Screen screen, AppleTVRef ref, QString server, QString key) = 0;
    // Wakes the TV and opens Tessiro on it, or puts it to sleep.
    virtual QCoro::Task<> setPower(Screen screen, bool on) = 0;
    // Whether the screen's TV is paired for wake and sleep.
    virtual bool canSetPower(const Screen& screen) const = 0;
    // Checks the screen's link and records its state; never fails.
    virtual QCoro::Task<> checkLink(Screen screen, AppleTVRef ref) = 0;
    // The link state kept for a screen; none when it was never checked.
    virtual std::optional<Link> link(const QUuid& screenID) const = 0;
    // Forgets the link state and status kept for a screen.
    virtual void forgetLink(const QUuid& screenID) = 0;
    virtual std::optional<AirPlayDevice> airPlayDevice(const QString& service) const = 0;
    // The sentence for one of the link's own errors, naming the TV; none for any other error.
    virtual std::optional<QString> describeError(const std::exception_ptr& error, const QString& tvName) const = 0;
    // Called when a session found a screen's TV under another identity than the stored one.
    virtual void setOnResolved(std::function<void(QUuid screenID, AppleTVRef ref)> handler) = 0;
};

} // namespace korvel
