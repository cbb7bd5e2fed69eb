// GLib names a struct member "signals", which Qt's keyword would turn into an access specifier.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include "TessiroKorvel/sources/EdsCalendarService.h"

#include "TessiroKorvel/sources/ICSFeed.h"
#include "TessiroKorvel/sources/SourcesLog.h"
#include "platform/Async.h"
#include "platform/Completion.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace korvel {

namespace {

// Deleter for Ref: owns one GObject reference and releases it when the pointer goes.
template <typename T> struct Unref
{
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

struct ErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};

// Reads the message, then clears the error and sets the pointer to null, so the same GError* can
// be passed to the next call. A null error gives "unknown error".
QString takeMessage(GError*& error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    g_clear_error(&error);
    return text;
}

// A null C string becomes a null QString, which callers treat as empty.
QString text(const gchar* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// For strings the library hands over as owned (the dup_ getters): converts, then frees. A null
// value is accepted, since g_free ignores null.
QString takeText(gchar* value)
{
    const QString result = text(value);
    g_free(value);
    return result;
}

// One calendar or task list as the data server lists it.
struct SourceRecord
{
    // Id, display title, account name and colour, as the listings return them.
    EdsCalendarService::CalendarInfo info;
    // The source has the calendar extension; a source may have both this and the task-list
    // extension.
    bool events = false;
    bool tasks = false;
};

// Orders by account, then by title within an account, comparing UTF-16 code units. Records equal
// in both compare false, so the stable sort in listing keeps the registry's order for them.
bool listingOrder(const EdsCalendarService::CalendarInfo& a, const EdsCalendarService::CalendarInfo& b)
{
    // Plain code points, case-sensitive: "Work" sorts before "iCloud".
    if (a.account != b.account)
        return std::lexicographical_compare(a.account.cbegin(), a.account.cend(), b.account.cbegin(), b.account.cend(),
            [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
    return std::lexicographical_compare(a.title.cbegin(), a.title.cend(), b.title.cbegin(), b.title.cend(),
        [](QChar x, QChar y) { return x.unicode() < y.unicode(); });
}

} // namespace

// The thread on which every call into the data server runs, with a GLib main loop of its
// own: the client library delivers its signals (source list changes, view changes) to the
// context that was current where an object was made, so they arrive here whatever the
// program's own event loop is.
struct EdsCalendarService::Worker
{
    // Made here and pushed as the thread's default context when the thread starts, so objects made
    // on the thread dispatch their signals to this loop.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    // Cancelled first in the destructor. onWorker links each job's cancellable to it, and
    // startWatching passes it to its blocking calls, so a blocked call returns during shutdown.
    GCancellable* shutdown = g_cancellable_new();
    std::thread thread;
    // Called on this thread when something in the store changed.
    std::function<void()> changed;
    // The zone floating times are read in.
    QByteArray zoneId;

    // This thread only.
    ESourceRegistry* registry = nullptr;
    // True while views are wanted. onSourcesChanged rebuilds them from the new listing only when
    // this is set.
    bool watching = false;
    struct Watched
    {
        Ref<EClient> client;
        Ref<ECalClientView> view;
        // Set by the first "complete" signal. Until then, objects-added reports are the store's
        // existing contents and raise no change.
        bool complete = false;
    };
    std::vector<std::unique_ptr<Watched>> watched;
    int pendingViews = 0; // started, still reporting what the store held
    // Callbacks waiting for every started view to finish its first report; each runs once.
    std::vector<std::function<void()>> whenWatching;

    // Shared with the main thread.
    mutable std::mutex mutex;
    // Written by readSources on the worker thread and read through sourcesCopy from either thread,
    // always under mutex.
    std::vector<SourceRecord> sources;

    Worker()
    {
        // The default member initializers have already made context and loop, so the thread can
        // use them at once. Views and the registry are torn down on this thread after the loop
        // ends, because their signals belong to its context.
        thread = std::thread([this] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
            stopWatching();
            setRegistry(nullptr);
            // Let the client library finish what it queued before the context goes.
            while (g_main_context_iteration(context, FALSE)) { }
            g_main_context_pop_thread_default(context);
        });
    }

    ~Worker()
    {
        // Cancelling before posting the quit lets a job stuck in a synchronous call return, so the
        // loop can reach the quit. Joining before the unrefs means the thread never touches freed
        // objects.
        g_cancellable_cancel(shutdown);
        post([this] { g_main_loop_quit(loop); });
        thread.join();
        g_object_unref(shutdown);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // Queues `job` on the worker's context. The heap Job carries the std::function through a
    // gpointer, and the destroy notify deletes it after the job has run or when the source is
    // dropped.
    void post(std::function<void()> job)
    {
        struct Job
        {
            std::function<void()> run;
        };
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                static_cast<Job*>(data)->run();
                return G_SOURCE_REMOVE;
            },
            new Job { std::move(job) }, [](gpointer data) { delete static_cast<Job*>(data); });
    }

    // An added, removed, enabled or disabled source changes which clients should be watched: the
    // listing is read again, the views are rebuilt if watching, and the main thread is told.
    static void onSourcesChanged(ESourceRegistry*, ESource*, gpointer self)
    {
        auto* worker = static_cast<Worker*>(self);
        worker->readSources();
        if (worker->watching) {
            worker->stopWatching();
            worker->startWatching();
        }
        worker->changed();
    }

    static void onSourceRenamed(ESourceRegistry*, ESource*, gpointer self)
    {
        static_cast<Worker*>(self)->readSources();
    }

    // Takes over the reference in `next`. The old registry's handlers are disconnected by `this`
    // before it is unreffed. Passing null, as teardown does, leaves the listing empty.
    void setRegistry(ESourceRegistry* next)
    {
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
        }
        registry = next;
        if (registry) {
            for (const char* signal : { "source-added", "source-removed", "source-enabled", "source-disabled" })
                g_signal_connect(registry, signal, G_CALLBACK(onSourcesChanged), this);
            // A source also "changes" whenever its account connects or syncs: the listing is
            // read again, but no event or to-do changed.
            g_signal_connect(registry, "source-changed", G_CALLBACK(onSourceRenamed), this);
        }
        // Runs even when `next` is null, so the shared listing never outlives its registry.
        readSources();
    }

    // Builds the new listing without the lock and swaps it in under the mutex, so main-thread
    // readers see either the old list or the new one and never a half-built one.
    void readSources()
    {
        std::vector<SourceRecord> records;
        if (registry) {
            GList* list = e_source_registry_list_enabled(registry, nullptr);
            for (GList* link = list; link; link = link->next) {
                ESource* source = E_SOURCE(link->data);
                SourceRecord record;
                record.events = e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR);
                record.tasks = e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST);
                // Enabled sources that are neither calendars nor task lists, such as accounts or
                // address books, are skipped.
                if (!record.events && !record.tasks)
                    continue;
                record.info.id = text(e_source_get_uid(source));
                record.info.title = takeText(e_source_dup_display_name(source));
                // Used when the source has no parent, or when the registry doesn't know the
                // parent.
                record.info.account = QStringLiteral("Other");
                if (gchar* parentID = e_source_dup_parent(source)) {
                    if (Ref<ESource> parent { e_source_registry_ref_source(registry, parentID) })
                        record.info.account = takeText(e_source_dup_display_name(parent.get()));
                    g_free(parentID);
                }
                // The colour comes from the calendar extension when the source is a calendar, and
                // from the task-list one otherwise. Both extensions are used as ESourceSelectable
                // here.
                auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(
                    source, record.events ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST));
                record.info.colorHex = hexColor(takeText(e_source_selectable_dup_color(selectable)));
                records.push_back(std::move(record));
            }
            // Frees the list and drops the reference held for each source.
            g_list_free_full(list, g_object_unref);
        }
        std::lock_guard lock(mutex);
        sources = std::move(records);
    }

    std::vector<SourceRecord> sourcesCopy() const
    {
        std::lock_guard lock(mutex);
        return sources;
    }

    // A client for one source, or none (logged) when it cannot be opened.
    Ref<EClient> open(const QString& id, ECalClientSourceType type, GCancellable* cancellable) const
    {
        // With no registry, or an id the registry doesn't know, the result is none without a log
        // line; only a failed connect is logged.
        if (!registry)
            return {};
        Ref<ESource> source { e_source_registry_ref_source(registry, id.toUtf8().constData()) };
        if (!source)
            return {};
        GError* error = nullptr;
        // Not waiting for a remote account to go online: the data server answers from its
        // cache meanwhile, and a local calendar never reports itself connected at all.
        Ref<EClient> client { e_cal_client_connect_sync(source.get(), type, guint32(-1), cancellable, &error) };
        if (!client) {
            qCWarning(lcSources) << "Couldn't open the calendar" << log::redact(id) << ":" << takeMessage(error);
            return {};
        }
        // Floating times are then read in the local zone. If libical has no built-in zone under
        // zoneId, the client keeps its own default.
        if (ICalTimezone* local = i_cal_timezone_get_builtin_timezone(zoneId.constData()))
            e_cal_client_set_default_timezone(E_CAL_CLIENT(client.get()), local);
        return client;
    }

    // The worker pointer comes from the data that startWatching attached to the view, and the
    // entry comes from the handler's user data.
    static void onViewChanged(ECalClientView*, const GSList*, gpointer data)
    {
        auto* entry = static_cast<Watched*>(data);
        // The first objects a view reports are what the store held when it started.
        if (entry->complete)
            static_cast<Worker*>(g_object_get_data(G_OBJECT(entry->view.get()), "korvel-worker"))->changed();
    }

    static void onViewComplete(ECalClientView* view, const GError*, gpointer data)
    {
        auto* entry = static_cast<Watched*>(data);
        // Guards against a second "complete" signal, which would otherwise count down pendingViews
        // twice.
        if (entry->complete)
            return;
        entry->complete = true;
        auto* worker = static_cast<Worker*>(g_object_get_data(G_OBJECT(view), "korvel-worker"));
        if (--worker->pendingViews == 0)
            worker->watchingStarted();
    }

    // The list is emptied before the callbacks run, so each runs once and a callback added
    // meanwhile waits for the next start.
    void watchingStarted()
    {
        for (const auto& ready : std::exchange(whenWatching, {}))
            ready();
    }

    // Opens one client and one "#t" view, which matches every object, for each listed source. A
    // source that is both a calendar and a task list is opened for events only. Sources that fail
    // to open or watch are skipped and not counted. With nothing pending, the waiting callbacks
    // run at once.
    void startWatching()
    {
        watching = true;
        for (const SourceRecord& record : sourcesCopy()) {
            const ECalClientSourceType type
                = record.events ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
            Ref<EClient> client = open(record.info.id, type, shutdown);
            if (!client)
                continue;
            ECalClientView* view = nullptr;
            GError* error = nullptr;
            if (!e_cal_client_get_view_sync(E_CAL_CLIENT(client.get()), "#t", &view, shutdown, &error)) {
                qCWarning(lcSources) << "Couldn't watch the calendar" << log::redact(record.info.title) << ":"
                                     << takeMessage(error);
                continue;
            }
            auto entry = std::make_unique<Watched>();
            entry->client = std::move(client);
            entry->view.reset(view);
            // Lets the static signal handlers find this worker from the view alone.
            g_object_set_data(G_OBJECT(view), "korvel-worker", this);
            for (const char* signal : { "objects-added", "objects-modified", "objects-removed" })
                g_signal_connect(view, signal, G_CALLBACK(onViewChanged), entry.get());
            g_signal_connect(view, "complete", G_CALLBACK(onViewComplete), entry.get());
            e_cal_client_view_start(view, &error);
            if (error) {
                qCWarning(lcSources) << "Couldn't watch the calendar" << log::redact(record.info.title) << ":"
                                     << takeMessage(error);
                continue;
            }
            // Counted only after the view started, so only views that can still send "complete"
            // are awaited.
            ++pendingViews;
            watched.push_back(std::move(entry));
        }
        if (pendingViews == 0)
            watchingStarted();
    }

    // Disconnects before stopping, so no handler runs for an entry that is about to be destroyed.
    // Clearing drops each view and client reference. Callbacks in whenWatching are kept for the
    // next start.
    void stopWatching()
    {
        for (const auto& entry : watched) {
            g_signal_handlers_disconnect_by_data(entry->view.get(), entry.get());
            e_cal_client_view_stop(entry->view.get(), nullptr);
        }
        watched.clear();
        pendingViews = 0;
    }
};

namespace {

// Wraps a Completion as a Task, which is the form withTimeout takes.
template <typename T> QCoro::Task<T> awaitCompletion(Completion<T> done)
{
    co_return co_await done;
}

// Runs `job` on the data server's thread and hands its value, or its failure, back on the
// main thread. When the time limit runs out first, the job's calls are cancelled.
template <typename T>
QCoro::Task<T> onWorker(std::shared_ptr<Clock> clock, std::chrono::milliseconds limit, QString label,
    std::shared_ptr<EdsCalendarService::Worker> worker,
    std::function<T(EdsCalendarService::Worker&, GCancellable*)> job)
{
    // Shared by the posted job, which resolves or fails it, and by the waiting side.
    Completion<T> done;
    // A shared_ptr with g_object_unref as its deleter, so the posted job and the cancel
    // registration can each keep the cancellable alive for as long as they need it.
    std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), g_object_unref);
    worker->post([worker = worker.get(), job = std::move(job), done, cancellable] {
        // Stopping the service cancels whatever its thread is waiting for.
        const gulong link = g_cancellable_connect(worker->shutdown,
            G_CALLBACK(+[](GCancellable*, gpointer job) { g_cancellable_cancel(G_CANCELLABLE(job)); }),
            cancellable.get(), nullptr);
        std::function<void()> deliver;
        // The job runs and any exception is caught on the worker thread, then carried to the main
        // thread as an exception_ptr.
        try {
            deliver = [done, value = job(*worker, cancellable.get())]() mutable { done.resolve(std::move(value)); };
        } catch (...) {
            deliver = [done, error = std::current_exception()] { done.fail(error); };
        }
        // Unlinked before delivery, so a later shutdown doesn't cancel a cancellable that is
        // finished with.
        g_cancellable_disconnect(worker->shutdown, link);
        // Queued to the application object, so `done` is always settled on the main thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver), Qt::QueuedConnection);
    });
    CancelToken stop;
    auto registration = stop.onCancel([cancellable] { g_cancellable_cancel(cancellable.get()); });
    QCoro::Task<T> waiting = withTimeout(clock, limit, std::move(label), awaitCompletion(done), stop);
    co_return co_await std::move(waiting);
}

// A moment of the data server's: dates at local midnight, zoned times through their zone,
// floating times on the local wall clock.
Moment momentOf(const ICalTime* time, const LocalCalendar& calendar)
{
    const int year = i_cal_time_get_year(time);
    const int month = i_cal_time_get_month(time);
    const int day = i_cal_time_get_day(time);
    if (i_cal_time_is_date(time))
        return calendar.date(year, month, day).value_or(Moment());
    // Order matters: a date is checked before UTC, and UTC before a zone, so each time takes
    // exactly one of the branches.
    if (i_cal_time_is_utc(time))
        return Moment::fromUnix(double(i_cal_time_as_timet(time)));
    if (ICalTimezone* zone = i_cal_time_get_timezone(time))
        return Moment::fromUnix(double(i_cal_time_as_timet_with_zone(time, zone)));
    return calendar
        .date(year, month, day, i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time))
        .value_or(Moment());
}

QString trimmed(const gchar* value)
{
    return text(value).trimmed();
}

// Points into the locals of the events job and is valid only while
// e_cal_client_generate_instances_sync runs.
struct InstanceSink
{
    const EdsCalendarService::CalendarInfo* info;
    bool busyOnly;
    const LocalCalendar* calendar;
    std::vector<DashEvent>* events;
};

// Called once for each occurrence in the range; returning TRUE keeps the generation going.
// Cancelled occurrences are skipped.
gboolean takeInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*, GError**)
{
    const auto* sink = static_cast<InstanceSink*>(data);
    if (i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED)
        return TRUE;
    DashEvent event;
    event.start = momentOf(start, *sink->calendar);
    // An occurrence with no end gets a zero-length span at its start.
    event.end = end ? momentOf(end, *sink->calendar) : event.start;
    // The uid plus the start in seconds, so each occurrence of a repeating event gets its own id.
    event.id = text(i_cal_component_get_uid(component)) + u'@' + ICSFeed::secondsText(event.start);
    event.title = trimmed(i_cal_component_get_summary(component));
    event.isAllDay = i_cal_time_is_date(start);
    event.colorHex = sink->info->colorHex;
    event.busyOnly = sink->busyOnly;
    event.location = trimmed(i_cal_component_get_location(component));
    event.calendar = sink->info->title;
    sink->events->push_back(std::move(event));
    return TRUE;
}

// A to-do counts as closed when its status is completed or cancelled, or when it carries a
// COMPLETED property whatever its status.
bool isOpen(ICalComponent* component)
{
    const ICalPropertyStatus status = i_cal_component_get_status(component);
    if (status == I_CAL_STATUS_COMPLETED || status == I_CAL_STATUS_CANCELLED)
        return false;
    Ref<ICalProperty> completed { i_cal_component_get_first_property(component, I_CAL_COMPLETED_PROPERTY) };
    return !completed;
}

// The key is kept beside the item only for sorting in openReminders, and is dropped afterwards.
struct TodoRecord
{
    TodoItem item;
    EdsCalendarService::TodoOrderKey key;
};

// A date-only due becomes local midnight with dueHasTime false. A zoned due time goes through
// ICSFeed's zone table; when that table doesn't know the TZID, or the time is UTC or floating,
// momentOf reads it instead.
TodoRecord todoOf(ICalComponent* component, const EdsCalendarService::CalendarInfo& list, const LocalCalendar& calendar)
{
    TodoRecord record;
    TodoItem& item = record.item;
    item.id = text(i_cal_component_get_uid(component));
    item.title = trimmed(i_cal_component_get_summary(component));
    if (Ref<ICalProperty> due { i_cal_component_get_first_property(component, I_CAL_DUE_PROPERTY) }) {
        Ref<ICalTime> time { i_cal_property_get_due(due.get()) };
        Ref<ICalParameter> tzid { i_cal_property_get_first_parameter(due.get(), I_CAL_TZID_PARAMETER) };
        if (time && !i_cal_time_is_null_time(time.get())) {
            item.dueHasTime = !i_cal_time_is_date(time.get());
            std::optional<IcsTimeZone> zone;
            if (tzid && item.dueHasTime && !i_cal_time_is_utc(time.get()))
                zone = ICSFeed::timeZone(text(i_cal_parameter_get_tzid(tzid.get())));
            if (zone) {
                item.due = zone->fromWall(WallTime { i_cal_time_get_year(time.get()), i_cal_time_get_month(time.get()),
                    i_cal_time_get_day(time.get()), i_cal_time_get_hour(time.get()), i_cal_time_get_minute(time.get()),
                    i_cal_time_get_second(time.get()) });
            } else {
                item.due = momentOf(time.get(), calendar);
            }
        }
    }
    item.colorHex = list.colorHex;
    if (Ref<ICalProperty> priority { i_cal_component_get_first_property(component, I_CAL_PRIORITY_PROPERTY) })
        item.priority = std::clamp(i_cal_property_get_priority(priority.get()), 0, 9);
    item.listName = list.title;
    // The created time starts unset and is filled below only when the to-do has a usable CREATED
    // value.
    record.key = { item.due, item.priority, std::nullopt };
    if (Ref<ICalProperty> created { i_cal_component_get_first_property(component, I_CAL_CREATED_PROPERTY) }) {
        Ref<ICalTime> time { i_cal_property_get_created(created.get()) };
        if (time && !i_cal_time_is_null_time(time.get()))
            record.key.created = momentOf(time.get(), calendar);
    }
    return record;
}

// The to-do with this id in the first task list that has it, with its client.
struct FoundTodo
{
    // Kept with the component, because a change to the component is saved through this client.
    Ref<EClient> client;
    Ref<ICalComponent> component;
};

// Tries the task lists in registry order, opening each one in turn. A lookup that fails, including
// "not found", is cleared and the search moves on; the first hit wins.
std::optional<FoundTodo> findTodo(EdsCalendarService::Worker& worker, const QString& id, GCancellable* cancellable)
{
    const QByteArray uid = id.toUtf8();
    for (const SourceRecord& record : worker.sourcesCopy()) {
        if (!record.tasks)
            continue;
        Ref<EClient> client = worker.open(record.info.id, E_CAL_CLIENT_SOURCE_TYPE_TASKS, cancellable);
        if (!client)
            continue;
        ICalComponent* component = nullptr;
        GError* error = nullptr;
        if (e_cal_client_get_object_sync(
                E_CAL_CLIENT(client.get()), uid.constData(), nullptr, &component, cancellable, &error)) {
            return FoundTodo { std::move(client), Ref<ICalComponent>(component) };
        }
        g_clear_error(&error);
    }
    return std::nullopt;
}

} // namespace

EdsCalendarService::Error::Error(QString text)
    : m_text(std::move(text))
    , m_what(m_text.toStdString())
{
}

EdsCalendarService::EdsCalendarService(
    std::shared_ptr<Clock> clock, LocalCalendar calendar, std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_calendar(std::move(calendar))
    , m_timeLimit(timeLimit)
    , m_worker(std::make_shared<Worker>())
{
    // The zone used for floating times and for open's default timezone.
    m_worker->zoneId = m_calendar.zoneId().toUtf8();
    // The worker is stopped in the destructor before this object goes, so the queued call
    // either reaches a live service or is dropped with it.
    m_worker->changed
        = [this] { QMetaObject::invokeMethod(this, &EdsCalendarService::storeChanged, Qt::QueuedConnection); };
}

EdsCalendarService::~EdsCalendarService()
{
    // Drops this object's share of the worker. The Worker's destructor stops and joins the thread
    // when the last share goes.
    m_worker.reset();
}

// Makes a new registry on the worker thread and replaces any earlier one. A failure or a timeout
// leaves the access denied; success grants it and rebuilds the views if watching was asked for.
QCoro::Task<bool> EdsCalendarService::connectStore()
{
    // The service may be destroyed while the coroutine waits, so the guard is checked before any
    // member is used after the co_await.
    QPointer guard(this);
    struct Outcome
    {
        bool answered = false;
        QString why;
    };
    std::function<Outcome(Worker&, GCancellable*)> job = [](Worker& worker, GCancellable* cancellable) {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_sync(cancellable, &error);
        if (!registry)
            return Outcome { false, takeMessage(error) };
        worker.setRegistry(registry);
        return Outcome { true, {} };
    };
    QCoro::Task<Outcome> connecting
        = onWorker(m_clock, m_timeLimit, QStringLiteral("the calendar store"), m_worker, std::move(job));
    Outcome outcome;
    try {
        outcome = co_await std::move(connecting);
    } catch (const TimedOut& timedOut) {
        outcome = Outcome { false, QString::fromUtf8(timedOut.what()) };
    }
    if (!guard)
        co_return false;
    // Skipped when the access is already denied, so repeated failures log once until a later
    // success.
    if (!outcome.answered && m_access != Access::denied) {
        qCWarning(lcSources).noquote() << "The desktop's calendar store (Evolution Data Server) didn't answer, so "
                                          "calendars and to-dos stay empty:"
                                       << outcome.why;
    }
    m_access = outcome.answered ? Access::granted : Access::denied;
    // A new registry means new sources, so the views are rebuilt when startWatching was called
    // earlier.
    if (outcome.answered && m_watching)
        m_worker->post([worker = m_worker.get()] {
            worker->stopWatching();
            worker->startWatching();
        });
    co_return outcome.answered;
}

// Events and to-dos share one connection, so either request grants both kinds of access.
QCoro::Task<bool> EdsCalendarService::requestEventAccess()
{
    return connectStore();
}

QCoro::Task<bool> EdsCalendarService::requestReminderAccess()
{
    return connectStore();
}

// Empty unless access is granted. A source that is both a calendar and a task list appears in both
// listings.
std::vector<EdsCalendarService::CalendarInfo> EdsCalendarService::listing(bool tasks) const
{
    if (m_access != Access::granted)
        return {};
    std::vector<CalendarInfo> list;
    for (const SourceRecord& record : m_worker->sourcesCopy()) {
        if (tasks ? record.tasks : record.events)
            list.push_back(record.info);
    }
    std::stable_sort(list.begin(), list.end(), listingOrder);
    return list;
}

std::vector<EdsCalendarService::CalendarInfo> EdsCalendarService::eventCalendars() const
{
    return listing(false);
}

std::vector<EdsCalendarService::CalendarInfo> EdsCalendarService::reminderLists() const
{
    return listing(true);
}

QCoro::Task<std::vector<DashEvent>> EdsCalendarService::events(
    Moment start, Moment end, std::vector<QString> calendarIDs, QSet<QString> busyCalendarIDs)
{
    if (m_access != Access::granted || calendarIDs.empty())
        co_return {};
    // Ids are checked against the current listing, so unknown or disabled calendars are dropped
    // before any client is opened.
    const QSet<QString> chosen(calendarIDs.begin(), calendarIDs.end());
    std::vector<CalendarInfo> kept;
    for (CalendarInfo& info : eventCalendars()) {
        if (chosen.contains(info.id))
            kept.push_back(std::move(info));
    }
    if (kept.empty())
        co_return {};
    // A copy that the worker-thread job captures by value, so the job never reads this service's
    // members.
    const LocalCalendar calendar = m_calendar;
    // Jobs are named before they are awaited: GCC destroys the captures of a temporary
    // lambda inside a co_await expression twice.
    std::function<std::vector<DashEvent>(Worker&, GCancellable*)> job = [=](Worker& worker, GCancellable* cancellable) {
        std::vector<DashEvent> events;
        for (const CalendarInfo& info : kept) {
            Ref<EClient> client = worker.open(info.id, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, cancellable);
            if (!client)
                continue;
            InstanceSink sink { &info, busyCalendarIDs.contains(info.id), &calendar, &events };
            // The bounds are widened to whole seconds: a start of 10.4 s becomes 10 and an end of
            // 20.2 s becomes 21. Events come back in listing order and then in the order the store
            // generates them, unsorted.
            e_cal_client_generate_instances_sync(E_CAL_CLIENT(client.get()), time_t(std::floor(start.unixSeconds())),
                time_t(std::ceil(end.unixSeconds())), cancellable, takeInstance, &sink);
        }
        return events;
    };
    QCoro::Task<std::vector<DashEvent>> reading
        = onWorker(m_clock, m_timeLimit, QStringLiteral("calendar events"), m_worker, std::move(job));
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<TodoItem>> EdsCalendarService::openReminders(std::vector<QString> listIDs)
{
    if (m_access != Access::granted || listIDs.empty())
        co_return {};
    // Same filtering as in events: ids missing from the current task-list listing are ignored.
    const QSet<QString> chosen(listIDs.begin(), listIDs.end());
    std::vector<CalendarInfo> kept;
    for (CalendarInfo& info : reminderLists()) {
        if (chosen.contains(info.id))
            kept.push_back(std::move(info));
    }
    if (kept.empty())
        co_return {};
    const LocalCalendar calendar = m_calendar;
    std::function<std::vector<TodoRecord>(Worker&, GCancellable*)> job
        = [=](Worker& worker, GCancellable* cancellable) {
              std::vector<TodoRecord> records;
              for (const CalendarInfo& info : kept) {
                  Ref<EClient> client = worker.open(info.id, E_CAL_CLIENT_SOURCE_TYPE_TASKS, cancellable);
                  if (!client)
                      continue;
                  GSList* components = nullptr;
                  GError* error = nullptr;
                  if (!e_cal_client_get_object_list_as_comps_sync(
                          E_CAL_CLIENT(client.get()), "#t", &components, cancellable, &error)) {
                      qCWarning(lcSources)
                          << "Couldn't read the to-dos of" << log::redact(info.title) << ":" << takeMessage(error);
                      continue;
                  }
                  for (GSList* link = components; link; link = link->next) {
                      ICalComponent* component = e_cal_component_get_icalcomponent(E_CAL_COMPONENT(link->data));
                      // Closed to-dos are filtered out on the worker thread, before any record is
                      // built.
                      if (component && isOpen(component))
                          records.push_back(todoOf(component, info, calendar));
                  }
                  g_slist_free_full(components, g_object_unref);
              }
              return records;
          };
    QCoro::Task<std::vector<TodoRecord>> reading
        = onWorker(m_clock, m_timeLimit, QStringLiteral("to-dos"), m_worker, std::move(job));
    std::vector<TodoRecord> records = co_await std::move(reading);
    // Stable, so to-dos that tie on due, priority and created keep their list and store order.
    std::stable_sort(records.begin(), records.end(),
        [](const TodoRecord& a, const TodoRecord& b) { return todoBefore(a.key, b.key); });
    std::vector<TodoItem> todos;
    todos.reserve(records.size());
    for (TodoRecord& record : records)
        todos.push_back(std::move(record.item));
    co_return todos;
}

QCoro::Task<std::optional<QString>> EdsCalendarService::reminderTitle(QString id)
{
    if (m_access != Access::granted)
        co_return std::nullopt;
    std::function<std::optional<QString>(Worker&, GCancellable*)> job
        = [id](Worker& worker, GCancellable* cancellable) -> std::optional<QString> {
        const std::optional<FoundTodo> found = findTodo(worker, id, cancellable);
        if (!found)
            return std::nullopt;
        return text(i_cal_component_get_summary(found->component.get()));
    };
    QCoro::Task<std::optional<QString>> reading
        = onWorker(m_clock, m_timeLimit, QStringLiteral("a to-do"), m_worker, std::move(job));
    co_return co_await std::move(reading);
}

QCoro::Task<bool> EdsCalendarService::renameReminder(QString id, QString title)
{
    if (m_access != Access::granted)
        co_return false;
    // Saves with E_CAL_OBJ_MOD_ALL, which changes every occurrence. A refusal from the store is
    // thrown as Error and reaches the caller through onWorker.
    std::function<bool(Worker&, GCancellable*)> job = [id, title](Worker& worker, GCancellable* cancellable) {
        const std::optional<FoundTodo> found = findTodo(worker, id, cancellable);
        if (!found)
            return false;
        i_cal_component_set_summary(found->component.get(), title.toUtf8().constData());
        GError* error = nullptr;
        if (!e_cal_client_modify_object_sync(E_CAL_CLIENT(found->client.get()), found->component.get(),
                E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, cancellable, &error))
            throw Error(takeMessage(error));
        return true;
    };
    QCoro::Task<bool> saving
        = onWorker(m_clock, m_timeLimit, QStringLiteral("renaming a to-do"), m_worker, std::move(job));
    co_return co_await std::move(saving);
}

QCoro::Task<> EdsCalendarService::startWatching()
{
    // Remembered so that a later connectStore rebuilds the views for a new registry.
    m_watching = true;
    Completion<> started;
    m_worker->post([worker = m_worker.get(), started] {
        // Added before the checks below, so the callback is released in every branch.
        worker->whenWatching.push_back([started] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [started] { started.resolve(); }, Qt::QueuedConnection);
        });
        if (worker->watching) {
            // Already started: ready now, or once the views still reporting have.
            if (worker->pendingViews == 0)
                worker->watchingStarted();
            return;
        }
        worker->watching = true;
        // With no registry yet, the caller is released at once; the views are made when
        // connectStore succeeds.
        if (worker->registry)
            worker->startWatching();
        else
            worker->watchingStarted();
    });
    QCoro::Task<> waiting
        = withTimeout(m_clock, m_timeLimit, QStringLiteral("watching the calendars"), awaitCompletion(started));
    try {
        co_await std::move(waiting);
    } catch (const TimedOut&) {
        // Only logged: the views keep starting, and changes are still reported once they complete.
        qCWarning(lcSources) << "The calendar store is slow to report its calendars; watching them anyway";
    }
}

// Accepts #rgb, #rrggbb, #rrrgggbbb and #rrrrggggbbbb, and scales each channel to 0 to 255. For
// example, "#f00" has width 1 and largest 15, so f gives 15 × 255 / 15 = 255 and the result is
// "#FF0000". Anything else gives the grey fallback.
QString EdsCalendarService::hexColor(const QString& color)
{
    const QString fallback = QStringLiteral("#888888");
    if (!color.startsWith(u'#'))
        return fallback;
    const QStringView digits = QStringView(color).mid(1);
    if (digits.isEmpty() || digits.size() % 3 != 0 || digits.size() > 12)
        return fallback;
    const qsizetype width = digits.size() / 3;
    const int largest = (1 << (4 * width)) - 1;
    QString hex = QStringLiteral("#");
    for (int channel = 0; channel < 3; ++channel) {
        bool ok = false;
        const int value = digits.mid(channel * width, width).toInt(&ok, 16);
        // Catches a sign that toInt would accept, such as "-1", which would make the value
        // negative.
        if (!ok || value < 0)
            return fallback;
        // The component as a fraction, times 255, cut toward zero: 0x8000 gives 7F.
        hex += QStringLiteral("%1").arg(qint64(value) * 255 / largest, 2, 16, QLatin1Char('0')).toUpper();
    }
    return hex;
}

// Ranks to-dos with a due first, earliest first. Then comes priority, with unset 0 ranked as 5, so
// 1 to 4 come before unset and 6 to 9 after. Then to-dos with no created time come first, and the
// rest go oldest first. For example, with equal dues, priority 3 comes before 0, and 0 comes
// before 7.
bool EdsCalendarService::todoBefore(const TodoOrderKey& a, const TodoOrderKey& b)
{
    if (a.due.has_value() != b.due.has_value())
        return a.due.has_value();
    if (a.due && b.due && *a.due != *b.due)
        return *a.due < *b.due;
    const int pa = a.priority == 0 ? 5 : a.priority;
    const int pb = b.priority == 0 ? 5 : b.priority;
    if (pa != pb)
        return pa < pb;
    if (a.created.has_value() != b.created.has_value())
        return !a.created.has_value();
    return a.created && b.created && *a.created < *b.created;
}

} // namespace korvel
