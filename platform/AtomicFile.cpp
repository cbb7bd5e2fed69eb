#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace korvel {

bool writeFileAtomically(const QString& path, const QByteArray& data, const QLoggingCategory& category)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(category).noquote() << "Could not write" << path << ":" << file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        qCWarning(category).noquote() << "Could not write" << path << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(category).noquote() << "Could not save" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

} // namespace korvel
