/*
 * Cleans the folder path once, then creates the folder lazily on each path(), filePath() or
 * subfolder() call, so a folder removed while the program runs is made again on next use.
 */
#include "platform/SupportFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace korvel {

SupportFolder::SupportFolder(const QString& path)
    : m_path(QDir::cleanPath(path))
{
}

SupportFolder SupportFolder::inDataHome(const QString& name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back when Qt finds no data location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return SupportFolder(QDir(base).filePath(name));
}

SupportFolder SupportFolder::at(const QString& path)
{
    return SupportFolder(path);
}

QString SupportFolder::path() const
{
    // The mkpath result is ignored on purpose; a later file operation reports the failure.
    QDir().mkpath(m_path);
    return m_path;
}

QString SupportFolder::filePath(const QString& fileName) const
{
    return QDir(path()).filePath(fileName);
}

QString SupportFolder::subfolder(const QString& name) const
{
    const QString sub = QDir(path()).filePath(name);
    QDir().mkpath(sub);
    return sub;
}

} // namespace korvel
