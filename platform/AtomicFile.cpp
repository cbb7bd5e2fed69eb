#include "platform/AtomicFile.h"

#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

namespace korvel {

bool writeFileAtomically(
    const QString& path, const QByteArray& data, const QLoggingCategory& category, std::optional<QDateTime> modified)
{
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        qCWarning(category).noquote() << "Could not write" << path << ":" << reason;
        file.cancelWriting();
        return false;
    };
    // Unbuffered: Qt 6.4's commit() ignores a failed flush of buffered bytes and puts a
    // short or empty file in place of the old one (a full disk does that). The bytes are
    // counted, and the disk asked to keep them, before the commit. A short write is no
    // error in itself (on a full disk it comes just before one), so writing goes on until
    // it is done or fails with a reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    for (qint64 written = 0; written < data.size();) {
        const qint64 now = file.write(data.constData() + written, data.size() - written);
        if (now <= 0)
            return fail(file.errorString());
        written += now;
    }
    if (file.size() != data.size())
        return fail(QStringLiteral("the file holds %1 of %2 bytes").arg(file.size()).arg(data.size()));
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(qt_error_string(errno));
    if (modified && !file.setFileTime(*modified, QFileDevice::FileModificationTime))
        return fail(file.errorString());
    if (!file.commit()) {
        qCWarning(category).noquote() << "Could not save" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

} // namespace korvel
