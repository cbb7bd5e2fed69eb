#include "platform/SupportFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace korvel {

QString SupportFolder::folderName(bool sandbox)
{
    return sandbox ? QStringLiteral("Tessiro Korvel-Sandbox") : QStringLiteral("Tessiro Korvel");
}

SupportFolder::SupportFolder(bool sandbox)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    m_path = QDir(base).filePath(folderName(sandbox));
}

SupportFolder::SupportFolder(AtPath, const QString& path)
    : m_path(QDir::cleanPath(path))
{
}

SupportFolder SupportFolder::at(const QString& path)
{
    return SupportFolder(AtPath {}, path);
}

QString SupportFolder::path() const
{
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
