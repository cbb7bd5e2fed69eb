#include "platform/IniKeyValueStore.h"

#include <QSettings>
#include <QStandardPaths>

namespace korvel {

// A QSettings object keeps the first error it met for good, so each operation
// uses a fresh one; Qt shares the parsed file between them.

IniKeyValueStore::IniKeyValueStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString IniKeyValueStore::userFilePath(const QString& fileName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + fileName;
}

std::optional<QVariant> IniKeyValueStore::value(const QString& key) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key);
}

bool IniKeyValueStore::setValue(const QString& key, const QVariant& value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool IniKeyValueStore::remove(const QString& key)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.remove(key);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace korvel
