#pragma once

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/model/ChannelView.h"
#include "frametv/PinStore.h"
#include "frametv/testing/FakeFrameTv.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RunTask.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::testing {

using namespace std::chrono_literals;

// What the recording update pipeline saw and how it answers.
struct UpdateScript
{
    struct Show
    {
        QString screen;
        QString channel;
        AppModel::CardKinds kinds;
        QString reason;
        Moment at;
    };
    std::vector<Show> shows;
    std::vector<FrameUpload> uploads;
    std::vector<bool> sampleSnapshots;
    int paceRuns = 0;

    // How a push goes; none: it goes through at once. Runs after `lastAttempt` was recorded.
    std::function<QCoro::Task<bool>(AppModel&, Screen, Channel)> onShow;
    QString failureText = QStringLiteral("the TV said no");
    // The Frame upload; none: each card is sent with `uploadCardWithLimit`.
    std::function<QCoro::Task<std::vector<CardKind>>(AppModel&, vantrel::ArtConnection&, FrameUpload)> onUpload;

    std::vector<QString> reasonsFor(const QString& screen) const
    {
        std::vector<QString> reasons;
        for (const Show& show : shows)
            if (show.screen == screen)
                reasons.push_back(show.reason);
        return reasons;
    }
};

// Stands in for the update pipeline: records every call and keeps the bookkeeping a push
// keeps (`lastAttempt`, then the outcome with the to-do signature of the reminders now).
class RecordingUpdateRunner final : public UpdateRunner
{
public:
    RecordingUpdateRunner(AppModel& model, std::shared_ptr<UpdateScript> script)
        : m_model(&model)
        , m_script(std::move(script))
    {
    }

    QCoro::Task<bool> show(Screen screen, Channel channel, AppModel::CardKinds kinds, QString reason) override
    {
        QPointer<AppModel> model = m_model;
        std::shared_ptr<UpdateScript> script = m_script;
        script->shows.push_back({ screen.name, channel.name, kinds, reason, model->now() });
        ScreenState attempt = model->screenState(screen.id);
        attempt.lastAttempt = model->now();
        model->storeScreenState(screen.id, attempt);
        bool ok = true;
        if (script->onShow)
            ok = co_await script->onShow(*model, screen, channel);
        if (!model)
            co_return ok;
        DashSnapshot snapshot;
        snapshot.todos = co_await model->fetchTodos();
        if (!model)
            co_return ok;
        ScreenState after = model->screenState(screen.id);
        if (ok) {
            const std::vector<CardKind> pushed
                = kinds ? *kinds : seenThroughChannel(model->settings(), channel).activeCardKinds();
            AppModel::screenStateAfterPush(after, pushed, snapshot, QStringLiteral("pushed"));
        } else {
            after.lastError = script->failureText;
        }
        model->storeScreenState(screen.id, after);
        co_return ok;
    }

    QCoro::Task<std::vector<CardKind>> uploadToFrame(vantrel::ArtConnection& art, FrameUpload upload) override
    {
        QPointer<AppModel> model = m_model;
        std::shared_ptr<UpdateScript> script = m_script;
        script->uploads.push_back(upload);
        if (script->onUpload)
            co_return co_await script->onUpload(*model, art, upload);
        std::vector<CardKind> sent;
        for (const DrawnCard& card : upload.cards) {
            if (!model)
                break;
            co_await model->uploadCardWithLimit(card.jpeg, art, upload.pacing.perUploadLimit, upload.cancel);
            sent.push_back(card.kind);
        }
        co_return sent;
    }

    QCoro::Task<DashSnapshot> gatherSnapshot(
        std::vector<CardKind>, Moment now, std::optional<DashSettings> settings, bool sample) override
    {
        m_script->sampleSnapshots.push_back(sample);
        const DashSettings used = settings ? *settings : m_model->settings();
        DashSnapshot snapshot = sample ? DashSnapshot::makeSample(used, now, m_model->calendar()) : DashSnapshot();
        snapshot.now = now;
        snapshot.settings = used;
        snapshot.notes.push_back(QStringLiteral("No weather place chosen."));
        co_return snapshot;
    }

    QCoro::Task<> applyAppleTVPace() override
    {
        ++m_script->paceRuns;
        co_return;
    }

private:
    QPointer<AppModel> m_model;
    std::shared_ptr<UpdateScript> m_script;
};

// The Apple TV link's failure as the fake link throws it.
class FakeAppleTVError : public std::exception
{
public:
    explicit FakeAppleTVError(QString text)
        : m_text(std::move(text))
        , m_what(m_text.toStdString())
    {
    }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// An Apple TV link that writes down what it is asked, as "<operation> <screen> <details>".
class FakeAppleTVLink final : public AppleTVLink
{
public:
    QCoro::Task<std::vector<CardKind>> hangCards(Screen screen, AppleTVRef, CardPush push) override
    {
        calls << QStringLiteral("hang ") + screen.name + QLatin1Char(' ') + QString::number(push.cards.size());
        co_await failIfAsked(QStringLiteral("hang"));
        std::vector<CardKind> hung;
        for (const DrawnCard& card : push.cards)
            hung.push_back(card.kind);
        co_return hung;
    }
    QCoro::Task<> play(Screen screen, AppleTVRef, Command command) override
    {
        QStringList parts;
        for (const auto& [key, value] : command)
            parts << key + QLatin1Char('=') + value;
        calls << QStringLiteral("play ") + screen.name + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
        co_await failIfAsked(QStringLiteral("play"));
    }
    QCoro::Task<> sharePhotoServer(Screen screen, AppleTVRef, QString server, QString key) override
    {
        calls << QStringLiteral("share ") + screen.name + QLatin1Char(' ') + server + QLatin1Char(' ') + key;
        co_await failIfAsked(QStringLiteral("share"));
    }
    QCoro::Task<> setPower(Screen screen, bool on) override
    {
        calls << (on ? QStringLiteral("wake ") : QStringLiteral("sleep ")) + screen.name;
        co_await failIfAsked(on ? QStringLiteral("wake") : QStringLiteral("sleep"));
    }
    bool canSetPower(const Screen&) const override { return paired; }
    QCoro::Task<> checkLink(Screen screen, AppleTVRef) override
    {
        calls << QStringLiteral("check ") + screen.name;
        co_return;
    }
    std::optional<Link> link(const QUuid& screenID) const override
    {
        auto it = links.find(screenID);
        return it == links.end() ? std::nullopt : std::optional(it->second);
    }
    void forgetLink(const QUuid& screenID) override { forgotten.push_back(screenID); }
    std::optional<AirPlayDevice> airPlayDevice(const QString& service) const override
    {
        auto it = devices.find(service);
        return it == devices.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<QString> describeError(const std::exception_ptr& error, const QString& tvName) const override
    {
        try {
            std::rethrow_exception(error);
        } catch (const FakeAppleTVError& own) {
            return QStringLiteral("the Apple TV said: ") + own.text() + QStringLiteral(" (") + tvName
                + QLatin1Char(')');
        } catch (...) {
            return std::nullopt;
        }
    }
    void setOnResolved(std::function<void(QUuid, AppleTVRef)> handler) override { resolved = std::move(handler); }

    QStringList calls;
    std::vector<QUuid> forgotten;
    bool paired = true;
    std::map<QString, QString> failures; // operation to the text it fails with
    std::map<QString, AirPlayDevice> devices;
    std::map<QUuid, Link> links;
    std::function<void(QUuid, AppleTVRef)> resolved;

private:
    QCoro::Task<> failIfAsked(QString operation)
    {
        auto it = failures.find(operation);
        if (it != failures.end())
            throw FakeAppleTVError(it->second);
        co_return;
    }
};

// Calendars and reminders the test decides.
class FakeCalendarService final : public CalendarService
{
public:
    Access eventAccess() const override { return events; }
    Access reminderAccess() const override { return reminders; }
    QCoro::Task<bool> requestEventAccess() override
    {
        ++requests;
        events = grants ? Access::granted : Access::denied;
        co_return grants;
    }
    QCoro::Task<bool> requestReminderAccess() override
    {
        ++requests;
        reminders = grants ? Access::granted : Access::denied;
        co_return grants;
    }
    std::vector<CalendarInfo> reminderLists() const override { return lists; }
    QCoro::Task<std::vector<TodoItem>> openReminders(std::vector<QString> listIDs) override
    {
        if (reminders != Access::granted || listIDs.empty())
            co_return std::vector<TodoItem> {};
        // A copy: QCoro moves from whatever is named in co_return, members included.
        co_return std::vector<TodoItem>(todos);
    }
    void change() { emit storeChanged(); }

    Access events = Access::granted;
    Access reminders = Access::granted;
    bool grants = true;
    int requests = 0;
    std::vector<CalendarInfo> lists;
    std::vector<TodoItem> todos;
};

// Counts how often a signal of the model fires while the counter lives.
class SignalCount
{
public:
    template <typename Signal> SignalCount(AppModel& model, Signal signal)
    {
        m_connection = QObject::connect(&model, signal, [count = m_count] { ++*count; });
    }
    ~SignalCount() { QObject::disconnect(m_connection); }
    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    QMetaObject::Connection m_connection;
};

inline TodoItem todo(const char* id, const char* title)
{
    TodoItem item;
    item.id = QString::fromLatin1(id);
    item.title = QString::fromUtf8(title);
    return item;
}

// A model with everything it talks to made for the test: a manual clock (the wall clock
// moves with it), the user's zone, settings in memory, a support folder of its own, fake
// Apple TV link and calendars, and the recording update pipeline. Frame TVs are fakes on
// loopback addresses of their own.
class AppHarness
{
public:
    explicit AppHarness(QString zone = QStringLiteral("Europe/Berlin"), QString locale = QStringLiteral("en_GB"))
        : calendar(zone, locale)
    {
        wallStart = *calendar.date(2026, 3, 25, 9, 0);
        clockStart = clock->now();
    }

    ~AppHarness()
    {
        model.reset();
        drainEvents(10);
    }

    Moment now() const
    {
        return wallStart.plusSeconds(std::chrono::duration<double>(clock->now() - clockStart).count());
    }
    // Sets the wall clock; only before the model is made or between steps of a test.
    void setNow(Moment moment)
    {
        wallStart = moment;
        clockStart = clock->now();
    }
    Moment at(int year, int month, int day, int hour, int minute, int second = 0) const
    {
        return *calendar.date(year, month, day, hour, minute, second);
    }

    // A fake Frame on a loopback address of its own; power follows its power key.
    vantrel::testing::FakeFrameTv& addTv(const char* mac)
    {
        auto tv = std::make_unique<vantrel::testing::FakeFrameTv>();
        EXPECT_TRUE(tv->start()) << tv->errorString().toStdString();
        tv->state.device["wifiMac"] = mac;
        vantrel::testing::FakeFrameTv* raw = tv.get();
        // Holding the key puts the TV in standby; a click (the fake's own rule) toggles it.
        QObject::connect(raw, &vantrel::testing::FakeFrameTv::remoteMessageReceived, raw, [raw] {
            const nlohmann::json params = raw->seen.remoteMessages.back().value("params", nlohmann::json::object());
            if (params.value("DataOfCmd", "") == "KEY_POWER" && params.value("Cmd", "") == "Release")
                raw->state.device["PowerState"] = "standby";
        });
        tvs.push_back(std::move(tv));
        return *raw;
    }

    AppModel::Collaborators collaborators()
    {
        AppModel::Collaborators c;
        c.clock = clock;
        c.now = [this] { return now(); };
        c.calendar = calendar;
        c.defaults = defaults;
        c.supportFolder = SupportFolder::at(folder.path());
        c.testCopy = testCopy;
        c.keychain = keychain;
        c.pins = pins;
        c.power.broadcastAddresses = [] { return QStringList(); };
        c.power.wakePort = 9;
        c.appleTV = appleTV;
        c.calendars = calendarService ? calendarService : calendars;
        auto script = updates;
        if (makeRunner)
            c.makeUpdateRunner = makeRunner;
        else
            c.makeUpdateRunner
                = [script](AppModel& model) { return std::make_unique<RecordingUpdateRunner>(model, script); };
        c.renderer = renderer;
        c.immichKey = [this](const QString& server) -> std::optional<QString> {
            auto it = immichKeys.find(server);
            return it == immichKeys.end() ? std::nullopt : std::optional(it->second);
        };
        c.picturesReadable = [this] { return picturesReadable; };
        c.print = [this](const QString& line) { printed << line; };
        return c;
    }

    // Stores `settings` as the user's document and makes the model from it.
    AppModel& make(const DashSettings& settings)
    {
        settings.save(*defaults, testCopy);
        model = std::make_unique<AppModel>(collaborators());
        drainEvents();
        return *model;
    }

    DashState stateOnDisk() const { return DashState::load(SupportFolder::at(folder.path())); }

    QStringList logLines() const
    {
        QStringList lines;
        for (auto it = model->activity().rbegin(); it != model->activity().rend(); ++it)
            lines << it->text;
        return lines;
    }
    QStringList errorLines() const
    {
        QStringList lines;
        for (auto it = model->activity().rbegin(); it != model->activity().rend(); ++it)
            if (it->isError)
                lines << it->text;
        return lines;
    }

    // Lets what the clock woke run and, while a run goes on, runs the event loop until the
    // run ends or waits on a pause short enough to be a pause (`isPause`); then lets that pause
    // pass, and so on. An idle model needs no trip through the event loop: what the clock woke
    // is a posted event.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        while (model && model->pushing()) {
            const bool moved = runUntil([&] { return !model->pushing() || soonestIsPause(); });
            ASSERT_TRUE(moved) << "a run is stuck on something other than a pause";
            if (!model->pushing())
                break;
            clock->advance(clock->pending().front());
            QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::sendPostedEvents();
    }

    // Moves the clock by `span`, letting the model do whatever falls due on the way: each
    // time the loop has settled the clock jumps to the next timer.
    void advance(std::chrono::milliseconds span)
    {
        const auto target = clock->now() + span;
        for (;;) {
            settle();
            const std::vector<std::chrono::milliseconds> pending = clock->pending();
            if (pending.empty() || clock->now() + pending.front() > target)
                break;
            clock->advance(pending.front());
        }
        clock->advance(std::chrono::duration_cast<std::chrono::milliseconds>(target - clock->now()));
        settle();
    }

    void advanceTo(Moment moment) { advance(std::chrono::milliseconds(qint64(moment.secondsSince(now()) * 1000.0))); }

    // Runs the event loop until `done` holds, letting short pauses pass on the way.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int step = 0; step < 10000; ++step) {
            if (!runUntil([&] { return done() || soonestIsPause(); }))
                return false;
            if (done())
                return true;
            clock->advance(clock->pending().front());
        }
        return false;
    }

    // Waits until something waits on a timer of `left`, then lets it pass.
    void pass(std::chrono::milliseconds left)
    {
        ASSERT_TRUE(runUntil([&] { return clock->hasPending(left); })) << "no timer of " << left.count() << " ms";
        clock->advance(left);
        drainEvents();
    }

    // Runs a task of the model to its end, letting short pauses pass on the way.
    template <typename T> T run(QCoro::Task<T> task) { return finish(watch(std::move(task))); }

    // Lets a watched task run to its end, letting short pauses pass on the way. A task that
    // does not finish is a failure of the test, with the timers it was left waiting on.
    template <typename T> T finish(const std::shared_ptr<TaskOutcome<T>>& outcome)
    {
        waitFor([&] { return outcome->done; });
        if (!outcome->done) {
            QStringList timers;
            for (std::chrono::milliseconds left : clock->pending())
                timers << QString::number(left.count());
            ADD_FAILURE() << "the task did not finish; timers left (ms): "
                          << timers.join(QLatin1Char(' ')).toStdString();
            if constexpr (!std::is_void_v<T>)
                return T {};
            else
                return;
        }
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*outcome->value);
    }

    bool soonestIsPause() const
    {
        const auto pending = clock->pending();
        return !pending.empty() && isPause(pending.front());
    }

    LocalCalendar calendar;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Moment wallStart;
    ManualClock::TimePoint clockStart;
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    // In memory where there is one: the bookkeeping is saved, flushed to disk, after every
    // switch and push, hundreds of times in a simulated week.
    QTemporaryDir folder { QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/korvel-app-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/korvel-app-XXXXXX") };
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<vantrel::Keychain> keychain
        = std::make_shared<vantrel::Keychain>(secrets, QStringLiteral("com.example.test-tv-token"));
    // None: the model keeps the pins in the support folder's "known-tvs".
    std::shared_ptr<vantrel::MemoryPinStore> pins = std::make_shared<vantrel::MemoryPinStore>();
    std::shared_ptr<FakeAppleTVLink> appleTV = std::make_shared<FakeAppleTVLink>();
    std::shared_ptr<FakeCalendarService> calendars = std::make_shared<FakeCalendarService>();
    // None: the fake calendars above.
    std::shared_ptr<CalendarService> calendarService;
    std::shared_ptr<UpdateScript> updates = std::make_shared<UpdateScript>();
    // None: the recording pipeline above.
    std::function<std::unique_ptr<UpdateRunner>(AppModel&)> makeRunner;
    CardRendererFunction renderer; // none: the card renderer
    std::map<QString, QString> immichKeys;
    bool picturesReadable = true;
    bool testCopy = false;
    QStringList printed;
    std::function<bool(std::chrono::milliseconds)> isPause = [](std::chrono::milliseconds left) { return left <= 1s; };
    std::vector<std::unique_ptr<vantrel::testing::FakeFrameTv>> tvs;
    std::unique_ptr<AppModel> model;
};

// Settings with the three channels most tests use and no screens.
struct Household
{
    Channel dashboard;
    Channel off;
    Channel pictures;
    DashSettings settings;

    Household()
    {
        dashboard.name = QStringLiteral("Dashboard");
        dashboard.kind = Channel::Kind::dashboard();
        off.name = QStringLiteral("Off");
        off.kind = Channel::Kind::off();
        pictures.name = QStringLiteral("Pictures");
        pictures.kind = Channel::Kind::pictures();
        settings = DashSettings::defaults(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_GB")));
        settings.channels = { dashboard, off, pictures };
    }

    Screen& addFrame(QString name, QString host, std::optional<QString> mac = std::nullopt)
    {
        Screen screen;
        screen.name = std::move(name);
        screen.kind = Screen::Kind::frame(FrameRef { std::move(host), QString(), std::move(mac) });
        screen.defaultChannel = dashboard.id;
        settings.screens.push_back(screen);
        return settings.screens.back();
    }

    Screen& addAppleTV(QString name)
    {
        Screen screen;
        screen.name = name;
        screen.kind = Screen::Kind::appleTV(AppleTVRef { name, QStringLiteral("tv-1"), QString(), std::nullopt });
        screen.defaultChannel = dashboard.id;
        settings.screens.push_back(screen);
        return settings.screens.back();
    }
};

inline Slot slot(std::set<int> days, int hour, int minute, const Channel& channel)
{
    Slot s;
    s.days = std::move(days);
    s.minute = hour * 60 + minute;
    s.channel = channel.id;
    return s;
}

} // namespace korvel::testing
