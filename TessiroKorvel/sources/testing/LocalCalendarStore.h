/*
 * Keeps one source registry opened at construction and, per local source it creates, one connected
 * calendar client filed under the source's id. The id returned by `addSource` is the handle the
 * other methods take, so `add`, `setSummary` and `summary` need a prior `addSource` in the same
 * store. Every libecal failure is reported with `ADD_FAILURE`, which marks the test failed but
 * lets it carry on. The store owns the registry and every client it connected, and releases them
 * on destruction.
 */
#pragma once

// The tests' own way into the calendar store: plain libecal calls, as any other program
// on the desktop would make them, and nothing of the program's calendar service. Link
// PkgConfig::LIBECAL and run under with-eds.sh.

// GLib names a struct member "signals", which Qt's keyword would turn into an access specifier.
#pragma push_macro("signals")
#undef signals
#include <libecal/libecal.h>
#pragma pop_macro("signals")

#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace korvel::testing {

class LocalCalendarStore
{
public:
    LocalCalendarStore()
    {
        GError* error = nullptr;
        // Blocks until the registry is available on the session bus; later sources are committed
        // through it.
        m_registry = e_source_registry_new_sync(nullptr, &error);
        if (!m_registry)
            ADD_FAILURE() << "no source registry: " << error->message;
        g_clear_error(&error);
    }
    ~LocalCalendarStore()
    {
        // The clients were connected by `addSource` and are owned here, so each is released once.
        for (EClient* client : m_clients)
            g_object_unref(client);
        if (m_registry)
            g_object_unref(m_registry);
    }
    LocalCalendarStore(const LocalCalendarStore&) = delete;
    LocalCalendarStore& operator=(const LocalCalendarStore&) = delete;

    // A new local calendar or task list; its id.
    QString addSource(const char* name, const char* color, bool tasks)
    {
        GError* error = nullptr;
        // Sources are only created here; `m_byID` indexes them by the uid they get when made.
        ESource* source = e_source_new(nullptr, nullptr, &error);
        // The parent places the new source under the local backend's collection.
        e_source_set_parent(source, "local-stub");
        e_source_set_display_name(source, name);
        // The same selectable extension serves both kinds; `tasks` only chooses between the
        // task-list and calendar extensions.
        auto* extension = static_cast<ESourceSelectable*>(
            e_source_get_extension(source, tasks ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR));
        e_source_backend_set_backend_name(E_SOURCE_BACKEND(extension), "local");
        e_source_selectable_set_color(extension, color);
        // Commits synchronously, so the source exists in the registry before a client connects to
        // it.
        if (!e_source_registry_commit_source_sync(m_registry, source, nullptr, &error))
            ADD_FAILURE() << "commit failed: " << error->message;
        g_clear_error(&error);
        const QString id = QString::fromUtf8(e_source_get_uid(source));
        // guint32(-1) is the largest timeout guint32 can hold, given as the time to wait for the
        // backend to connect.
        EClient* client = e_cal_client_connect_sync(source,
            tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error);
        if (!client)
            ADD_FAILURE() << "connect failed: " << error->message;
        g_clear_error(&error);
        // `m_clients` owns the reference; `m_byID` only indexes it by the source's uid.
        m_clients.push_back(client);
        m_byID.emplace(id, client);
        // The registry holds the committed source, so the reference made here is dropped.
        g_object_unref(source);
        return id;
    }

    void add(const QString& sourceID, const char* component)
    {
        ICalComponent* icalcomp = i_cal_component_new_from_string(component);
        GError* error = nullptr;
        // `at` throws std::out_of_range for an id that `addSource` never returned.
        if (!e_cal_client_create_object_sync(
                E_CAL_CLIENT(m_byID.at(sourceID)), icalcomp, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error))
            ADD_FAILURE() << "create failed: " << error->message;
        g_clear_error(&error);
        g_object_unref(icalcomp);
    }

    void setSummary(const QString& sourceID, const char* uid, const char* summary)
    {
        ICalComponent* icalcomp = nullptr;
        GError* error = nullptr;
        ECalClient* client = E_CAL_CLIENT(m_byID.at(sourceID));
        // Fetches the stored component by uid, sets its summary, and writes it back.
        if (!e_cal_client_get_object_sync(client, uid, nullptr, &icalcomp, nullptr, &error)) {
            ADD_FAILURE() << "no object: " << error->message;
            g_clear_error(&error);
            return;
        }
        i_cal_component_set_summary(icalcomp, summary);
        // E_CAL_OBJ_MOD_ALL applies the change to every instance of a recurring component.
        if (!e_cal_client_modify_object_sync(
                client, icalcomp, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, &error))
            ADD_FAILURE() << "modify failed: " << error->message;
        g_clear_error(&error);
        g_object_unref(icalcomp);
    }

    QString summary(const QString& sourceID, const char* uid)
    {
        ICalComponent* icalcomp = nullptr;
        GError* error = nullptr;
        // A missing object is no failure here: the result is an empty QString, so a test can check
        // that something is absent.
        if (!e_cal_client_get_object_sync(
                E_CAL_CLIENT(m_byID.at(sourceID)), uid, nullptr, &icalcomp, nullptr, &error)) {
            g_clear_error(&error);
            return {};
        }
        // Copied into a QString before the component is released, since the summary text belongs
        // to the component.
        const QString text = QString::fromUtf8(i_cal_component_get_summary(icalcomp));
        g_object_unref(icalcomp);
        return text;
    }

private:
    ESourceRegistry* m_registry = nullptr;
    std::vector<EClient*> m_clients;
    std::map<QString, EClient*> m_byID;
};

} // namespace korvel::testing
