#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/app/SnapshotSources.h"
#include "TessiroKorvel/app/UpdateRunner.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {

// The update pipeline: one screen's push from its cards to the TV, the snapshot the cards
// are drawn from, and the Frame upload with its finishing steps.
//
// Main thread only; made once for the model, which it outlives while a push it runs still
// waits (the model holds it by a shared pointer and every wait checks the model is there).
// The bookkeeping is written as a push goes, so a push cut off at any point leaves every
// picture it put on a Frame recorded as the program's own, and the next push removes it.
class UpdateRun final : public UpdateRunner
{
public:
    static constexpr std::chrono::seconds deviceInfoLimit { 8 };
    static constexpr std::chrono::seconds retryDelay { 90 };
    static constexpr int fullPictureSide = 3840;
    static constexpr int collagePictureSide = 2048;
    static constexpr int picturesPerCollage = 6;

    // The snapshot and the cards drawn from it, in the order of the kinds.
    struct Prepared
    {
        DashSnapshot snapshot;
        std::vector<DrawnCard> cards;
    };

    explicit UpdateRun(AppModel& model, SnapshotSources sources = {});

    QCoro::Task<bool> show(
        Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason) override;
    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) override;
    QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample) override;
    QCoro::Task<> applyAppleTVPace() override;

    // Gathers and draws the cards of one push (shared within a scheduler tick); throws
    // PushError when nothing could be drawn.
    QCoro::Task<Prepared> prepareCards(Channel channel, DashSettings view, std::vector<CardKind> kinds, bool full);

    // Updates the screen with `kinds` after `retryDelay`, when the model is still there.
    static QCoro::Task<> retryLater(QPointer<AppModel> model, QUuid screenID, std::vector<CardKind> kinds);

private:
    using Sent = std::vector<std::pair<CardKind, QString>>;

    QCoro::Task<> pauseBefore(vantrel::ArtConnection& art, const FrameUpload& upload, std::size_t index);
    QCoro::Task<QString> sendCard(vantrel::ArtConnection& art, const FrameUpload& upload, std::size_t index);
    QCoro::Task<std::vector<CardKind>> finishPush(vantrel::ArtConnection& art, const FrameUpload& upload, Sent sent,
        std::vector<QString> adopted, std::optional<bool> artMode);
    void recordIncoming(const QUuid& screenID, const QString& contentID);
    void step(const QString& text);

    QPointer<AppModel> m_model;
    SnapshotSources m_sources;
};

} // namespace korvel
