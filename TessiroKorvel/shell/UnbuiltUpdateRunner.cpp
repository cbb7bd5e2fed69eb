/*
 * Implements an UpdateRunner in which each operation writes "<what>: " plus notBuilt to the
 * model's activity log. After that, show returns false, uploadToFrame throws PushError::failed,
 * gatherSnapshot returns a snapshot holding only the time, the settings and a note, and
 * applyAppleTVPace simply returns.
 */
#include "TessiroKorvel/shell/UnbuiltUpdateRunner.h"

#include "TessiroKorvel/app/PushError.h"

namespace korvel {

UnbuiltUpdateRunner::UnbuiltUpdateRunner(AppModel& model)
    : m_model(&model)
{
}

void UnbuiltUpdateRunner::logFailure(const QString& what) const
{
    // m_model is a QPointer, so once the model has been destroyed the line is dropped rather than
    // written through a dangling pointer.
    if (m_model)
        m_model->log(what + QStringLiteral(": ") + notBuilt, true);
}

QCoro::Task<bool> UnbuiltUpdateRunner::show(Screen screen, Channel, std::optional<std::vector<CardKind>>, QString)
{
    logFailure(QStringLiteral("Push failed: ") + screen.name);
    co_return false;
}

QCoro::Task<std::vector<CardKind>> UnbuiltUpdateRunner::uploadToFrame(vantrel::ArtConnection&, FrameUpload)
{
    logFailure(QStringLiteral("Upload failed"));
    throw PushError::failed(notBuilt);
}

QCoro::Task<DashSnapshot> UnbuiltUpdateRunner::gatherSnapshot(
    std::vector<CardKind>, Moment now, std::optional<DashSettings> settings, bool)
{
    logFailure(QStringLiteral("Couldn't gather the cards' data"));
    DashSnapshot snapshot;
    snapshot.now = now;
    if (settings)
        snapshot.settings = *settings;
    else if (m_model)
        snapshot.settings = m_model->settings();
    snapshot.notes.push_back(notBuilt);
    co_return snapshot;
}

QCoro::Task<> UnbuiltUpdateRunner::applyAppleTVPace()
{
    logFailure(QStringLiteral("Couldn't set the Apple TVs' pace"));
    co_return;
}

} // namespace korvel
