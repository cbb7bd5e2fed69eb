#pragma once

#include "platform/KeyValueStore.h"

#include <functional>
#include <map>

namespace korvel {

// The user's settings in an INI file in QSettings' format, written through at every
// change and re-read at every read, so two copies of the program see each other's
// writes. QSettings reads the file; the writes are our own, since QSettings can leave
// an empty file behind on a full disk and keeps a failed change to send with the next
// one. A write replaces the whole file atomically: when it fails, the file stays as it
// was and nothing of the change is kept.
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

    // The file's text for these entries, as QSettings reads it back.
    static QByteArray iniText(const std::map<QString, QVariant>& entries);

private:
    bool change(const std::function<void(std::map<QString, QVariant>&)>& edit);

    QString m_filePath;
};

} // namespace korvel
