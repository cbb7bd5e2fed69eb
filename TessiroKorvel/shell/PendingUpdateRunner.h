#pragma once

#include "TessiroKorvel/app/UpdateRunner.h"

#include <QPointer>

namespace korvel {

class AppModel;

// Stands in for the update pipeline until it is built: every operation fails, recording and
// logging that the update run is not built yet. Nothing ever reports success.
class PendingUpdateRunner final : public UpdateRunner
{
public:
    static inline const QString notBuilt = QStringLiteral("the update run isn't built yet");

    explicit PendingUpdateRunner(AppModel& model);

    QCoro::Task<bool> show(
        Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason) override;
    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) override;
    QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample) override;
    QCoro::Task<> applyAppleTVPace() override;

private:
    QPointer<AppModel> m_model;
};

} // namespace korvel
