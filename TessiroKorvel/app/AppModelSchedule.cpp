// The scheduler: the 20-second loop, one tick over the screens, switching a screen and
// when a dashboard is next due.

#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/app/AppLog.h"
#include "platform/Async.h"

namespace korvel {

void AppModel::startScheduler()
{
    if (m_scheduler)
        m_scheduler->cancel();
    m_scheduler = m_lifetime.child();
    runScheduler(QPointer<AppModel>(this), *m_scheduler);
}

QCoro::Task<> AppModel::runScheduler(QPointer<AppModel> model, CancelToken stop)
{
    std::shared_ptr<Clock> clock = model->clock();
    while (!stop.isCancelled()) {
        if (!model)
            co_return;
        co_await model->tick(model->now());
        try {
            // Counted from the end of the tick: a tick that took two minutes is followed by
            // the next one 20 seconds later, not at once.
            co_await sleep(clock, tickPause, stop);
        } catch (...) {
            // A cancelled pause ends the loop at the check above; nothing else stops it.
        }
    }
}

QCoro::Task<> AppModel::tick(Moment moment)
{
    if (!m_settings.autoPush || m_pushing)
        co_return;
    QPointer<AppModel> guard(this);
    setPushing(true);
    m_pushCancelled = false;
    m_cachingRenders = true;

    // The screens in their order at the start of the tick, each read afresh at its turn.
    std::vector<QUuid> order;
    order.reserve(m_settings.screens.size());
    for (const Screen& screen : m_settings.screens)
        order.push_back(screen.id);
    for (const QUuid& id : order) {
        const auto found = std::find_if(
            m_settings.screens.begin(), m_settings.screens.end(), [&](const Screen& s) { return s.id == id; });
        if (found == m_settings.screens.end() || !isActive(*found))
            continue;
        if (m_pushCancelled)
            break;
        const std::optional<Channel> channel = channelScheduled(*found, moment);
        if (!channel)
            continue;
        const ScreenState recorded = screenState(id);
        if (recorded.channelID == channel->id) {
            // A photos, pictures or Off channel the screen took already is left alone.
            if (channel->kind.kindCase() != Channel::Kind::Case::dashboard)
                continue;
            const std::optional<Moment> due = nextUpdateDate(*found);
            if (!due || *due > moment)
                continue;
            const Screen screen = *found;
            co_await show(screen, *channel, std::nullopt, scheduleReason);
        } else {
            const bool failedJustNow = recorded.wantedID == channel->id && recorded.switchFailedAt
                && moment.secondsSince(*recorded.switchFailedAt) < double(failedSwitchWait.count());
            if (failedJustNow)
                continue;
            const Screen screen = *found;
            co_await switchScreen(screen, *channel, scheduleReason);
        }
        if (!guard)
            co_return;
    }

    setPushing(false);
    setPushStep(QString());
    m_cachingRenders = false;
    m_renderCache.clear();
}

QCoro::Task<bool> AppModel::switchScreen(Screen screen, Channel channel, QString reason)
{
    QPointer<AppModel> guard(this);
    log(screen.name + QStringLiteral(": ") + channel.name + QStringLiteral(" (") + reason + QLatin1Char(')'));
    ScreenState wanted = screenState(screen.id);
    wanted.wantedID = channel.id;
    storeScreenState(screen.id, wanted);

    std::exception_ptr failure;
    try {
        if (const AppleTVRef* ref = screen.kind.appleTVRef())
            co_await switchAppleTV(screen, *ref, channel);
        else
            co_await switchFrame(screen, channel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return false;

    ScreenState after = screenState(screen.id);
    if (!failure) {
        after.channelID = channel.id;
        after.appliedAt = now();
        after.switchFailedAt.reset();
        after.lastError.reset();
        storeScreenState(screen.id, after);
        // A Frame shows family photos as pushed cards, which keep their thumbnail.
        const Channel::Kind::Case kind = channel.kind.kindCase();
        const bool showsPushedCard
            = kind == Channel::Kind::Case::dashboard || (kind == Channel::Kind::Case::photos && screen.kind.frameRef());
        if (!showsPushedCard && m_thumbnails.contains(screen.id)) {
            Thumbnails kept = m_thumbnails;
            kept.erase(screen.id);
            setThumbnails(kept);
        }
        co_return true;
    }
    const QString text = errorText(failure, screen);
    after.switchFailedAt = now();
    after.lastError = text;
    storeScreenState(screen.id, after);
    log(screen.name + QStringLiteral(": couldn't switch to ") + channel.name + QStringLiteral(": ") + text, true);
    co_return false;
}

std::optional<Moment> AppModel::nextUpdateDate(const Screen& screen) const
{
    if (!m_settings.autoPush || !screen.enabled)
        return std::nullopt;
    const std::optional<Channel> channel = channelShowing(screen);
    if (!channel || channel->kind.kindCase() != Channel::Kind::Case::dashboard)
        return std::nullopt;
    const ScreenState recorded = screenState(screen.id);
    if (!recorded.lastAttempt)
        return afterQuietHours(now());

    DueDate& cached = m_dueDates[screen.id];
    const DueDate key { recorded.lastAttempt, recorded.lastSuccess, m_settings.refreshMinutes, m_settings.quietHours,
        m_settings.quietStart, m_settings.quietEnd, Moment() };
    if (cached == key)
        return cached.due;

    const Moment last = *recorded.lastAttempt;
    const int n = std::max(m_settings.refreshMinutes, shortestRefreshMinutes);
    // Multiples of the interval counted from the start of the last attempt's day, so the
    // updates land on :00 and :30 however late the last one ran.
    const Moment dayStart = calendar().startOfDay(last);
    const qint64 minutes = qint64(last.secondsSince(dayStart) / 60.0);
    Moment next = dayStart.plusSeconds(60.0 * double(n) * double(minutes / n + 1));
    if (recorded.lastSuccess != recorded.lastAttempt)
        next = std::min(next, last.plusSeconds(double(failedPushRetry.count())));
    cached = key;
    cached.due = afterQuietHours(next);
    return cached.due;
}

Moment AppModel::afterQuietHours(Moment date) const
{
    if (!m_settings.isQuiet(date, calendar()))
        return date;
    const std::optional<Moment> end = calendar().settingTime(date, m_settings.quietEnd, 0, 0);
    if (!end)
        return date;
    if (*end > date)
        return *end;
    return calendar().addingDays(*end, 1).value_or(date);
}

} // namespace korvel
