/*
 * Keeps one factory per window id and the windows it has made, held by QPointer. `open` makes a
 * window the first time, marks it to delete itself when closed, and afterwards reroutes and raises
 * it while it lives.
 */
#include "TessiroKorvel/shell/WindowRegistry.h"

namespace korvel {

WindowRegistry::~WindowRegistry()
{
    // Windows closed earlier deleted themselves and their QPointer reads null, so only those still
    // open are deleted here.
    for (auto& [id, window] : m_open)
        delete window.data();
}

void WindowRegistry::add(const QString& id, Entry entry)
{
    m_entries[id] = std::move(entry);
}

bool WindowRegistry::has(const QString& id) const
{
    return m_entries.count(id) > 0;
}

QWidget* WindowRegistry::window(const QString& id) const
{
    auto it = m_open.find(id);
    return it == m_open.end() ? nullptr : it->second.data();
}

QWidget* WindowRegistry::open(const QString& id, const QString& route)
{
    auto entry = m_entries.find(id);
    if (entry == m_entries.end() || !entry->second.make)
        return nullptr;
    QWidget* shown = window(id);
    if (!shown) {
        shown = entry->second.make(route);
        if (!shown)
            return nullptr;
        shown->setAttribute(Qt::WA_DeleteOnClose);
        m_open[id] = shown;
    } else if (entry->second.reroute) {
        entry->second.reroute(shown, route);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
    emit opened(id);
    return shown;
}

void WindowRegistry::close(const QString& id)
{
    if (QWidget* shown = window(id))
        shown->close();
}

} // namespace korvel
