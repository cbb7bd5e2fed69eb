#include "PinStore.h"

#include "frametv/VantrelLog.h"
#include "platform/AtomicFile.h"

#include <QFile>

namespace vantrel {

KnownTvsFile::KnownTvsFile(QString path)
    : m_path(std::move(path))
{
}

std::map<QString, QByteArray> KnownTvsFile::read() const
{
    std::map<QString, QByteArray> pins;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return pins;
    // A TV's fingerprint line is short; anything far larger is not ours.
    if (file.size() > 4 * 1024 * 1024) {
        qCWarning(lcVantrel) << "Known-TVs file is too large to be read; ignoring it";
        return pins;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2 || !fields[1].startsWith("sha256:"))
            continue;
        const QByteArray hex = fields[1].mid(7);
        const QByteArray digest = QByteArray::fromHex(hex);
        if (digest.size() != 32 || digest.toHex() != hex.toLower())
            continue;
        pins[QString::fromUtf8(fields[0])] = digest;
    }
    return pins;
}

bool KnownTvsFile::write(const std::map<QString, QByteArray>& pins) const
{
    QByteArray text;
    for (const auto& [host, digest] : pins)
        text += host.toUtf8() + " sha256:" + digest.toHex() + '\n';
    return korvel::writeFileAtomically(m_path, text, lcVantrel());
}

std::optional<QByteArray> KnownTvsFile::pin(const QString& host)
{
    const auto pins = read();
    auto it = pins.find(host);
    return it == pins.end() ? std::nullopt : std::optional(it->second);
}

bool KnownTvsFile::setPin(const QString& host, const QByteArray& sha256)
{
    // Host names never hold blanks; a line with one could not be read back.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('\n')) || sha256.size() != 32)
        return false;
    auto pins = read();
    pins[host] = sha256;
    return write(pins);
}

bool KnownTvsFile::forget(const QString& host)
{
    auto pins = read();
    if (pins.erase(host) == 0)
        return true;
    return write(pins);
}

} // namespace vantrel
