/*
 * Wraps another `UpdateRunner` and adds timestamps to the model's state. `show` stamps Apple TV
 * pushes: `lastAttempt` before the push and `lastSuccess` after a successful one. `stateChanged`
 * watches for a new `lastError` that appears while the model is pushing but no screen push is
 * running, and stamps only `lastAttempt` for it. `m_pushes` counts pushes in flight, and
 * `m_stamping` guards against re-entry while this class writes the state itself. The other
 * overrides only forward.
 */
#include "TessiroKorvel/shell/StampingUpdateRunner.h"

#include "TessiroKorvel/app/AppModel.h"

namespace korvel {

// Starts from the current error so that an error already stored at startup does not count as new.
StampingUpdateRunner::StampingUpdateRunner(AppModel& model, std::unique_ptr<UpdateRunner> inner)
    : m_model(&model)
    , m_inner(std::move(inner))
    , m_lastError(model.state().lastError)
{
    connect(&model, &AppModel::stateChanged, this, &StampingUpdateRunner::stateChanged);
}

void StampingUpdateRunner::stateChanged()
{
    // Returns early while this class is itself setting state, so its own `setState` does not
    // re-enter the stamping.
    if (!m_model || m_stamping)
        return;
    const std::optional<QString> error = m_model->state().lastError;
    // An error is new only when it is set and differs from the one seen last. Clearing the error
    // records nullopt, so the same message seen again later counts as new.
    const bool fresh = error && error != m_lastError;
    m_lastError = error;
    // A new error of the last update written while a run holds the model but no screen is
    // being pushed is the run's own: no TV, or none showing a dashboard.
    if (!fresh || m_pushes > 0 || !m_model->pushing())
        return;
    m_stamping = true;
    DashState state = m_model->stateCopy();
    // Only `lastAttempt` moves, so it now differs from `lastSuccess` and the tray shows a failure.
    state.lastAttempt = m_model->now();
    m_model->setState(state);
    m_model->saveState();
    m_stamping = false;
}

QCoro::Task<bool> StampingUpdateRunner::show(
    Screen screen, Channel channel, std::optional<std::vector<CardKind>> kinds, QString reason)
{
    // Copies the model, runner and self pointers before suspending, because this object may be
    // destroyed while the inner `show` runs. The shared_ptr keeps the inner runner alive until
    // then.
    QPointer<AppModel> model = m_model;
    std::shared_ptr<UpdateRunner> inner = m_inner;
    QPointer<StampingUpdateRunner> self(this);
    const bool appleTV = screen.kind.kindCase() == Screen::Kind::Case::appleTV;
    if (model && appleTV) {
        DashState state = model->stateCopy();
        state.lastAttempt = model->now();
        // The attempt stamp is set but not saved here. It is saved only together with a success
        // below.
        model->setState(state);
    }
    ++m_pushes;
    const bool ok = co_await inner->show(std::move(screen), std::move(channel), std::move(kinds), std::move(reason));
    // The count is lowered only if this object still exists.
    if (self)
        --self->m_pushes;
    if (model && appleTV && ok) {
        DashState state = model->stateCopy();
        // Copies `lastAttempt` rather than reading the clock again, so the two stamps are equal
        // after a success.
        state.lastSuccess = state.lastAttempt;
        model->setState(state);
        model->saveState();
    }
    co_return ok;
}

QCoro::Task<std::vector<CardKind>> StampingUpdateRunner::uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload)
{
    // A local shared_ptr keeps the inner runner alive through the await even if this wrapper goes
    // away.
    std::shared_ptr<UpdateRunner> inner = m_inner;
    co_return co_await inner->uploadToFrame(art, std::move(upload));
}

QCoro::Task<DashSnapshot> StampingUpdateRunner::gatherSnapshot(
    std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> settings, bool sample)
{
    std::shared_ptr<UpdateRunner> inner = m_inner;
    co_return co_await inner->gatherSnapshot(std::move(kinds), now, std::move(settings), sample);
}

QCoro::Task<> StampingUpdateRunner::applyAppleTVPace()
{
    std::shared_ptr<UpdateRunner> inner = m_inner;
    co_await inner->applyAppleTVPace();
}

} // namespace korvel
