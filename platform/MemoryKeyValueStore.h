#pragma once

#include "platform/KeyValueStore.h"

#include <QHash>

namespace korvel {

// A store that lives in memory, for tests. It can be told to refuse writes, as a
// full disk or a read-only file would.
class MemoryKeyValueStore : public KeyValueStore
{
public:
    std::optional<QVariant> value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

    void setRefusesWrites(bool refuses) { m_refusesWrites = refuses; }
    QStringList keys() const { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
    bool m_refusesWrites = false;
};

} // namespace korvel
