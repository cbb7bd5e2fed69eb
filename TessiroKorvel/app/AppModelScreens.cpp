// Screens and channels: lookups, the channel in force, the defaults every settings record
// is brought to, and adding, refreshing and removing screens.

#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/app/TextTrim.h"
#include "platform/Uuid.h"

#include <QPointer>

#include <algorithm>

namespace korvel {

namespace {

Channel newChannel(QString name, Channel::Kind kind)
{
    Channel channel;
    // Every new channel gets a fresh random id.
    channel.id = Uuid::random();
    channel.name = std::move(name);
    channel.kind = std::move(kind);
    return channel;
}

} // namespace

// Returns a copy of the first screen with that id, or nullopt if there is none.
std::optional<Screen> AppModel::screenWithID(const QUuid& screenID) const
{
    for (const Screen& screen : m_settings.screens) {
        if (screen.id == screenID)
            return screen;
    }
    return std::nullopt;
}

ScreenState AppModel::screenState(const QUuid& screenID) const
{
    auto it = m_state.screens.find(screenKey(screenID));
    // A screen with no recorded state gets a default-constructed ScreenState.
    return it == m_state.screens.end() ? ScreenState() : it->second;
}

// A screen is active when it is enabled and is either an Apple TV, or a Frame with a host outside
// a test copy. Any other kind counts as inactive.
bool AppModel::isActive(const Screen& screen) const
{
    if (!screen.enabled)
        return false;
    if (screen.kind.appleTVRef())
        return true;
    const FrameRef* frame = screen.kind.frameRef();
    return frame && !frame->host.isEmpty() && !m_collaborators.testCopy;
}

const std::vector<SlotOccurrence>& AppModel::occurrencesAround(const Screen& screen, Moment date) const
{
    // The occurrences depend only on the timetable and the day, so a tick every 20 seconds
    // reads them from here instead of setting 17 days of times on the calendar each time.
    Occurrences& cached = m_occurrences[screen.id];
    // The cached list is reused while the date falls within [dayStart, dayEnd) and the screen's
    // schedule is unchanged; each screen id has its own entry.
    const bool sameDay = cached.dayStart <= date && date < cached.dayEnd;
    if (!sameDay || cached.schedule != screen.schedule) {
        cached.schedule = screen.schedule;
        cached.dayStart = calendar().startOfDay(date);
        // The next day's start, not 24 hours on: a day with a clock change is shorter or longer.
        const Moment nextDay = calendar().addingDays(cached.dayStart, 1).value_or(cached.dayStart.plusSeconds(86400));
        cached.dayEnd = calendar().startOfDay(nextDay);
        cached.list = slotOccurrences(screen.schedule, date, calendar());
    }
    return cached.list;
}

// The list is walked from its end, and the first occurrence at or before the date wins. If that
// channel no longer exists, the screen's default channel is used, then the first channel, and
// nullopt only when there are no channels. For example, with A at 07:00 and B at 18:00, noon
// resolves to A.
std::optional<Channel> AppModel::channelScheduled(const Screen& screen, Moment date) const
{
    QUuid wanted = screen.defaultChannel;
    const std::vector<SlotOccurrence>& occurrences = occurrencesAround(screen, date);
    // The latest change that has begun; of two at one instant, the later in the timetable.
    for (auto it = occurrences.rbegin(); it != occurrences.rend(); ++it) {
        if (it->date <= date) {
            wanted = it->slot.channel;
            break;
        }
    }
    if (std::optional<Channel> channel = m_settings.channelWithID(wanted))
        return channel;
    if (std::optional<Channel> channel = m_settings.channelWithID(screen.defaultChannel))
        return channel;
    if (!m_settings.channels.empty())
        return m_settings.channels.front();
    return std::nullopt;
}

// This is the channel recorded as applied by switchScreen. It is nullopt when the screen never
// switched or the channel was deleted.
std::optional<Channel> AppModel::channelTaken(const Screen& screen) const
{
    return m_settings.channelWithID(screenState(screen.id).channelID);
}

// A channel already taken wins over the schedule; the schedule is asked only when none is
// recorded.
std::optional<Channel> AppModel::channelShowing(const Screen& screen) const
{
    if (std::optional<Channel> taken = channelTaken(screen))
        return taken;
    return channelScheduled(screen, now());
}

// Returns the earliest of every active screen's next dashboard update and next schedule change, or
// nullopt when neither exists for any screen.
std::optional<Moment> AppModel::nextChangeDate() const
{
    const Moment current = now();
    std::optional<Moment> earliest;
    auto consider = [&](std::optional<Moment> date) {
        if (date && (!earliest || *date < *earliest))
            earliest = date;
    };
    for (const Screen& screen : m_settings.screens) {
        if (!isActive(screen))
            continue;
        consider(nextUpdateDate(screen));
        if (const std::optional<ScheduleChange> change = resolveSchedule(screen, current, calendar()))
            consider(change->date);
    }
    return earliest;
}

void AppModel::ensureDefaults()
{
    // Changes are made on a copy, and setSettings runs only when the copy differs, so a repeated
    // call changes nothing.
    DashSettings s = m_settings;
    if (s.channels.empty() && s.screens.empty())
        s.migrateToScreens();
    // From here on there is at least one channel, which the channels.front() calls below and in
    // addAppleTV and addFrame rely on.
    if (s.channels.empty())
        s.channels.push_back(newChannel(QStringLiteral("Dashboard"), Channel::Kind::dashboard()));
    // A non-empty legacy tvHost is copied into Frame screens that have no host, filling an empty
    // name and an absent MAC too. A Frame screen is created from it when none exists.
    if (!s.tvHost.isEmpty()) {
        for (Screen& screen : s.screens) {
            const FrameRef* ref = screen.kind.frameRef();
            if (!ref || !ref->host.isEmpty())
                continue;
            FrameRef filled = *ref;
            filled.host = s.tvHost;
            if (filled.name.isEmpty())
                filled.name = s.tvName;
            if (!filled.mac)
                filled.mac = s.tvMac;
            screen.kind = Screen::Kind::frame(filled);
        }
        if (!s.firstFrameScreen()) {
            Screen screen;
            screen.id = Uuid::random();
            screen.name = s.tvName.isEmpty() ? QStringLiteral("The Frame") : s.tvName;
            screen.kind = Screen::Kind::frame(FrameRef { s.tvHost, s.tvName, s.tvMac });
            screen.enabled = true;
            screen.defaultChannel = s.channels.front().id;
            s.screens.push_back(screen);
        }
    }
    // Each screen's default channel is pointed at the first channel if its own no longer exists.
    for (Screen& screen : s.screens) {
        if (!s.channelWithID(screen.defaultChannel))
            screen.defaultChannel = s.channels.front().id;
    }
    if (s != m_settings)
        setSettings(s);
}

void AppModel::addAppleTV(const QString& service)
{
    const auto& screens = m_settings.screens;
    // A service that is already a screen is ignored.
    if (std::any_of(screens.begin(), screens.end(), [&](const Screen& screen) {
            const AppleTVRef* ref = screen.kind.appleTVRef();
            return ref && ref->service == service;
        }))
        return;
    // Runs before channels.front() is read below, so that at least one channel exists.
    ensureDefaults();
    const std::optional<AppleTVLink::AirPlayDevice> device
        = appleTV() ? appleTV()->airPlayDevice(service) : std::nullopt;
    Screen screen;
    screen.id = Uuid::random();
    // Without a known AirPlay device, the service string becomes the screen name and the ref gets
    // no device id or address.
    screen.name = device ? device->name : service;
    AppleTVRef ref;
    ref.service = service;
    if (device) {
        ref.airplay = device->deviceID;
        ref.address = device->address;
    }
    screen.kind = Screen::Kind::appleTV(ref);
    screen.enabled = true;
    screen.defaultChannel = m_settings.channels.front().id;
    DashSettings changed = m_settings;
    changed.screens.push_back(screen);
    setSettings(changed);
    log(QStringLiteral("Added ") + screen.name + QStringLiteral(" as a screen"));
    // The link check is started later instead of being awaited here, so adding the screen returns
    // at once.
    startLater([this] { refreshAppleTVLinks(); });
}

QCoro::Task<> AppModel::refreshAppleTVLinks()
{
    QPointer<AppModel> guard(this);
    const std::vector<Screen> screens = m_settings.screens;
    for (const Screen& screen : screens) {
        const AppleTVRef* ref = screen.kind.appleTVRef();
        if (!screen.enabled || !ref)
            continue;
        if (!guard || !guard->appleTV())
            co_return;
        co_await guard->appleTV()->checkLink(screen, *ref);
    }
}

// A host that matches an existing Frame after trimming spaces and tabs returns that screen's id
// and adds nothing.
QUuid AppModel::addFrame(const QString& host, const QString& name)
{
    const QString trimmed = trimmedSpacesAndTabs(host);
    for (const Screen& screen : m_settings.screens) {
        const FrameRef* ref = screen.kind.frameRef();
        if (ref && ref->host == trimmed)
            return screen.id;
    }
    ensureDefaults();
    const std::size_t frames = m_settings.frameScreens().size();
    Screen screen;
    screen.id = Uuid::random();
    // Naming example: with two Frame screens already present, an unnamed new one becomes "Frame
    // 3"; the first is "The Frame".
    if (!name.isEmpty())
        screen.name = name;
    else if (frames > 0)
        screen.name = QStringLiteral("Frame ") + QString::number(frames + 1);
    else
        screen.name = QStringLiteral("The Frame");
    // The FrameRef keeps the caller's name, which may be empty, and starts with no MAC.
    screen.kind = Screen::Kind::frame(FrameRef { trimmed, name, std::nullopt });
    screen.enabled = true;
    screen.defaultChannel = m_settings.channels.front().id;
    DashSettings changed = m_settings;
    changed.screens.push_back(screen);
    setSettings(changed);
    log(QStringLiteral("Added ") + screen.name + QStringLiteral(" at ") + trimmed + QStringLiteral(" as a screen"));
    return screen.id;
}

QCoro::Task<> AppModel::refreshFrameScreen(QUuid screenID)
{
    QPointer<AppModel> guard(this);
    QPointer<FrameService> service(&frameService(screenID));
    co_await service->refresh();
    if (!guard || !service)
        co_return;

    // Looked up again: the screen may have gone or changed while the TV answered.
    if (service->info()) {
        const std::optional<Screen> screen = screenWithID(screenID);
        if (screen && screen->kind.frameRef()) {
            const vantrel::TVDeviceInfo info = *service->info();
            const FrameRef old = *screen->kind.frameRef();
            FrameRef ref { old.host, info.name, old.mac };
            // An empty or absent Wi-Fi MAC keeps the old one.
            if (info.wifiMac && !info.wifiMac->isEmpty())
                ref.mac = info.wifiMac;
            // A name the program gave is replaced by the TV's own; one the user typed stays.
            const bool givenName = screen->name == QLatin1String("The Frame")
                || screen->name.startsWith(QLatin1String("Frame ")) || screen->name == old.host;
            // Each call copies the current settings, so the second store keeps the rename made by
            // the first.
            auto store = [&](auto change) {
                DashSettings changed = m_settings;
                for (Screen& s : changed.screens) {
                    if (s.id == screenID)
                        change(s);
                }
                setSettings(changed);
            };
            if (givenName)
                store([&](Screen& s) { s.name = info.name; });
            store([&](Screen& s) { s.kind = Screen::Kind::frame(ref); });
        }
    }
    // Photos are loaded only when the refresh left the link connected.
    if (service->link().kind == FrameService::Link::Kind::connected)
        co_await service->loadPhotos(true);
}

// Removing a screen also drops its persisted screen and frame state, its Apple TV link, its cached
// occurrences and due dates, and its Frame service. The service is deleted through deleteLater
// when control returns to the event loop, and framesChanged is emitted only when a service
// existed.
void AppModel::removeScreen(const QUuid& screenID)
{
    DashSettings changed = m_settings;
    std::erase_if(changed.screens, [&](const Screen& screen) { return screen.id == screenID; });
    setSettings(changed);

    DashState state = m_state;
    state.screens.erase(screenKey(screenID));
    state.frames.erase(screenKey(screenID));
    setState(state);
    saveState();

    if (AppleTVLink* link = appleTV())
        link->forgetLink(screenID);
    m_occurrences.erase(screenID);
    m_dueDates.erase(screenID);
    if (auto it = m_frames.find(screenID); it != m_frames.end()) {
        it->second->deleteLater();
        m_frames.erase(it);
        emit framesChanged();
    }
}

} // namespace korvel
