#pragma once

#include "TessiroKorvel/app/DrawnCard.h"
#include "TessiroKorvel/app/UploadPacing.h"
#include "TessiroKorvel/frame/FrameService.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/Screen.h"
#include "frametv/ArtConnection.h"
#include "platform/CancelToken.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// Everything one Frame upload needs, read when the push began.
struct FrameUpload
{
    std::vector<DrawnCard> cards;
    UploadPacing pacing;
    QUuid screenID;
    bool showNewCard = true;
    bool wholeDeck = false; // the cards are the channel's whole deck
    QPointer<FrameService> service;
    std::optional<int> slideshowMinutes;
    bool slideshowShuffle = false;
    // Cancelled when the push overruns its time limit: stop, do not reopen the channel.
    CancelToken cancel;
};

// The update pipeline as the model calls it: one screen's update, the Frame upload, the
// snapshot gathering and the Apple TV picture pace.
class UpdateRunner
{
public:
    virtual ~UpdateRunner() = default;

    // Gathers, draws and hangs the channel's cards (`kinds` only, when given) on the screen,
    // recording and logging the outcome; true when the push went through. Never fails.
    virtual QCoro::Task<bool> show(
        Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason)
        = 0;
    // Runs inside the Frame's timed operation on its art connection; the kinds that went up.
    virtual QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) = 0;
    // What the cards of `kinds` read at `now`, from `settings` (the model's when none), or
    // the built-in sample. Never fails: what it left out is in the snapshot's notes.
    virtual QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample)
        = 0;
    // Sends the settings' picture pace to every Apple TV screen.
    virtual QCoro::Task<> applyAppleTVPace() = 0;
};

} // namespace korvel
