#pragma once

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/app/UpdateRunner.h"

#include <QPointer>

namespace korvel {

// Stands in for the update pipeline until it is built: every operation fails with a line in
// the activity log that says so, and none reports success.
class UnbuiltUpdateRunner final : public UpdateRunner
{
public:
    static inline const QString notBuilt = QStringLiteral("the update run is not built yet");

    explicit UnbuiltUpdateRunner(AppModel& model);

    QCoro::Task<bool> show(
        Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason) override;
    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) override;
    QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample) override;
    QCoro::Task<> applyAppleTVPace() override;

private:
    void logFailure(const QString& what) const;

    QPointer<AppModel> m_model;
};

} // namespace korvel
