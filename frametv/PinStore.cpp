/*
 * Keeps TV certificate fingerprints in a text file. read loads and size-checks the file, parse
 * splits it into valid pins and damaged lines, and write renders both back and replaces the file
 * atomically. pin, setPin and forget each start with a full read. setPin and forget then change
 * the in-memory Contents and write it whole. A read failure makes them return false without
 * touching the file, while a damaged line for the host makes pin throw.
 */
#include "PinStore.h"

#include "FrameError.h"
#include "frametv/VantrelLog.h"
#include "platform/AtomicFile.h"

#include <QFile>

#include <algorithm>

namespace vantrel {

KnownTvsFile::KnownTvsFile(QString path)
    : m_path(std::move(path))
{
}

KnownTvsFile::Contents KnownTvsFile::read() const
{
    Contents contents;
    QFile file(m_path);
    // A missing file is an empty store, not an error, so the first connection pins afresh.
    if (!file.exists())
        return contents;
    // Logs the reason and builds the error thrown for every read failure below.
    auto unreadable = [this](const QString& why) {
        qCWarning(lcVantrel) << "The known-TVs file" << m_path << "can't be read:" << why;
        return FrameError::connectionFailed(
            QStringLiteral("the file of known TV certificates can't be read (%1); no TV is trusted until it can")
                .arg(why));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(file.errorString());
    // A TV's fingerprint line is short; anything far larger is not ours.
    if (file.size() > maxSize)
        throw unreadable(QStringLiteral("it is larger than 4 MiB"));
    const QByteArray text = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError || text.size() > maxSize)
        throw unreadable(file.errorString());
    return parse(text);
}

bool KnownTvsFile::Contents::isDamaged(const QString& host) const
{
    return std::any_of(damaged.begin(), damaged.end(), [&](const auto& line) { return line.first == host; });
}

bool KnownTvsFile::Contents::dropDamaged(const QString& host)
{
    return std::erase_if(damaged, [&](const auto& line) { return line.first == host; }) > 0;
}

KnownTvsFile::Contents KnownTvsFile::parse(const QByteArray& text)
{
    Contents contents;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QByteArray line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        // A good line has exactly two space-separated fields, the second being "sha256:" plus hex;
        // anything else leaves hex empty and so counts as damaged.
        const QByteArray hex = fields.size() == 2 && fields[1].startsWith("sha256:") ? fields[1].mid(7) : QByteArray();
        const QByteArray digest = QByteArray::fromHex(hex);
        // Requires 32 bytes and that re-encoding gives back the text, so characters that fromHex
        // passes over make the line damaged; upper-case digits still pass.
        if (digest.size() != 32 || digest.toHex() != hex.toLower()) {
            qCWarning(lcVantrel) << "Line" << number + 1 << "of the known-TVs file is damaged";
            // The first field is kept as the host, so a damaged line can still be matched to its
            // TV.
            contents.damaged.emplace_back(QString::fromUtf8(fields[0]), line);
            continue;
        }
        // A later valid line for the same host overwrites an earlier one.
        contents.pins[QString::fromUtf8(fields[0])] = digest;
    }
    return contents;
}

bool KnownTvsFile::write(const Contents& contents) const
{
    QByteArray text;
    // Pins are written in the map's host order, then damaged lines verbatim; comment and blank
    // lines are not written back.
    for (const auto& [host, digest] : contents.pins)
        text += host.toUtf8() + " sha256:" + digest.toHex() + '\n';
    for (const auto& [host, line] : contents.damaged)
        text += line + '\n';
    return korvel::writeFileAtomically(m_path, text, lcVantrel());
}

std::optional<QByteArray> KnownTvsFile::pin(const QString& host)
{
    const Contents contents = read();
    // Checked before the lookup, so a damaged line refuses the host even when a valid line for it
    // also exists.
    if (contents.isDamaged(host))
        throw FrameError::connectionFailed(
            QStringLiteral("the pinned certificate of the TV at %1 is damaged; remove the TV and add it again")
                .arg(host));
    auto it = contents.pins.find(host);
    return it == contents.pins.end() ? std::nullopt : std::optional(it->second);
}

bool KnownTvsFile::setPin(const QString& host, const QByteArray& sha256)
{
    // Host names never hold blanks; a line with one could not be read back.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('\n')) || sha256.size() != 32)
        return false;
    std::optional<Contents> contents;
    try {
        contents = read();
    } catch (const FrameError&) {
        return false; // already logged; the file stays as it is
    }
    // A new pin clears the host's damaged lines, which ends the refusal in pin.
    contents->dropDamaged(host);
    contents->pins[host] = sha256;
    return write(*contents);
}

bool KnownTvsFile::forget(const QString& host)
{
    std::optional<Contents> contents;
    try {
        contents = read();
    } catch (const FrameError&) {
        return false;
    }
    const bool hadPin = contents->pins.erase(host) > 0;
    // When there is nothing to remove, it returns true without rewriting the file.
    if (!contents->dropDamaged(host) && !hadPin)
        return true;
    return write(*contents);
}

} // namespace vantrel
