/*
 * Implements the update runner so that every operation fails and says so. The push records the
 * failure on the screen and on the dashboard state, the upload throws, gathering gives an empty
 * snapshot with a note, and the pace step only logs. The model is held by a guarded pointer, so
 * once the model is destroyed the operations skip their logging and recording.
 */
#include "TessiroKorvel/shell/PendingUpdateRunner.h"

#include "TessiroKorvel/app/AppModel.h"

#include <stdexcept>

namespace korvel {

PendingUpdateRunner::PendingUpdateRunner(AppModel& model)
    : m_model(&model)
{
}

QCoro::Task<bool> PendingUpdateRunner::show(
    Screen screen, Channel, std::optional<std::vector<CardKind>>, QString reason)
{
    if (!m_model)
        co_return false;
    AppModel& model = *m_model;
    model.log(QStringLiteral("Push (") + screen.name + QStringLiteral(", ") + reason + QStringLiteral(")"));
    // The screen's record and the overall state receive the same attempt time, taken once from the
    // model.
    ScreenState record = model.screenState(screen.id);
    record.lastAttempt = model.now();
    record.lastError = notBuilt;
    DashState state = model.stateCopy();
    state.lastAttempt = record.lastAttempt;
    state.lastError = screen.name + QStringLiteral(": ") + notBuilt;
    model.setState(state);
    model.storeScreenState(screen.id, record);
    model.log(QStringLiteral("Push failed: ") + screen.name + QStringLiteral(": ") + notBuilt, true);
    co_return false;
}

QCoro::Task<std::vector<CardKind>> PendingUpdateRunner::uploadToFrame(vantrel::ArtConnection&, FrameUpload)
{
    if (m_model)
        m_model->log(QStringLiteral("Upload failed: ") + notBuilt, true);
    // The unreachable co_return is what makes this body a coroutine, so the exception is raised
    // inside the task rather than at the call that creates it.
    throw std::runtime_error(notBuilt.toStdString());
    co_return {};
}

QCoro::Task<DashSnapshot> PendingUpdateRunner::gatherSnapshot(
    std::vector<CardKind>, Moment now, std::optional<DashSettings> settings, bool)
{
    // The interface promises a snapshot: an empty one whose note says why.
    DashSnapshot snapshot;
    snapshot.now = now;
    if (m_model) {
        snapshot.settings = settings.value_or(m_model->settings());
        m_model->log(QStringLiteral("Nothing gathered: ") + notBuilt, true);
    }
    snapshot.notes.push_back(QStringLiteral("Nothing gathered: ") + notBuilt + QLatin1Char('.'));
    co_return snapshot;
}

QCoro::Task<> PendingUpdateRunner::applyAppleTVPace()
{
    if (m_model)
        m_model->log(QStringLiteral("Picture pace not sent: ") + notBuilt, true);
    co_return;
}

} // namespace korvel
