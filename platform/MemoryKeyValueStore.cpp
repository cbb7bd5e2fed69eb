/*
 * Keeps values in an in-memory hash; with m_refusesWrites set, setValue and remove fail and leave
 * the map unchanged, while reads still work.
 */
#include "platform/MemoryKeyValueStore.h"

namespace korvel {

std::optional<QVariant> MemoryKeyValueStore::value(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

bool MemoryKeyValueStore::setValue(const QString& key, const QVariant& value)
{
    if (m_refusesWrites)
        return false;
    m_values.insert(key, value);
    return true;
}

bool MemoryKeyValueStore::remove(const QString& key)
{
    if (m_refusesWrites)
        return false;
    // Removing an absent key still succeeds.
    m_values.remove(key);
    return true;
}

} // namespace korvel
