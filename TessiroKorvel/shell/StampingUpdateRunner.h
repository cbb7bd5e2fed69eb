#pragma once

#include "TessiroKorvel/app/UpdateRunner.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace korvel {

class AppModel;

// The update pipeline as the application runs it, stamping every outcome in the run's
// bookkeeping. The pipeline stamps `lastAttempt` and `lastSuccess` of the last update for
// Frame pushes only, and a run that ends before any push ("no TV chosen yet", "no screen is
// showing a dashboard") stamps nothing: the tray icon, which reads a failure from
// `lastSuccess` differing from `lastAttempt`, would report success after such failures. This
// stamps Apple TV pushes the way Frame pushes are stamped and a run-level failure as an
// attempt without success. The file's fields stay as they are.
class StampingUpdateRunner final : public QObject, public UpdateRunner
{
    Q_OBJECT
public:
    StampingUpdateRunner(AppModel& model, std::unique_ptr<UpdateRunner> inner);

    QCoro::Task<bool> show(
        Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason) override;
    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) override;
    QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample) override;
    QCoro::Task<> applyAppleTVPace() override;

private:
    void stateChanged();

    QPointer<AppModel> m_model;
    std::shared_ptr<UpdateRunner> m_inner;
    int m_pushes = 0; // screen pushes under way
    std::optional<QString> m_lastError;
    bool m_stamping = false;
};

} // namespace korvel
