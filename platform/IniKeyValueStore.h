#pragma once

#include "platform/KeyValueStore.h"

namespace korvel {

// The user's settings in an INI file (QSettings), written through at every change
// and re-read at every read, so two copies of the program see each other's writes.
class IniKeyValueStore : public KeyValueStore
{
public:
    explicit IniKeyValueStore(QString filePath);

    // `fileName` inside $XDG_CONFIG_HOME (or ~/.config).
    static QString userFilePath(const QString& fileName);

    const QString& filePath() const { return m_filePath; }

    std::optional<QVariant> value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

private:
    QString m_filePath;
};

} // namespace korvel
