#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// The SHA-256 fingerprint of each TV's certificate, kept per host from the
// first successful connection on (trust on first use). Fingerprints are not
// secrets.
class PinStore
{
public:
    virtual ~PinStore() = default;
    // None when the TV has no pin yet. Throws FrameError when the store cannot
    // be read, or holds a damaged pin for the TV: trust must not fail open.
    virtual std::optional<QByteArray> pin(const QString& host) = 0;
    // False when the pin could not be kept (the failure is logged).
    virtual bool setPin(const QString& host, const QByteArray& sha256) = 0;
    // Forgets a TV, so the next connection pins afresh.
    virtual bool forget(const QString& host) = 0;
};

// Pins in a text file, one "host sha256:<hex>" line per TV, like SSH's
// known_hosts. Damaged lines are logged and kept as they are; one naming the
// TV asked for refuses it until the TV is forgotten. A file that cannot be
// read is never rewritten. Every write replaces the file in one step.
class KnownTvsFile final : public PinStore
{
public:
    // The file's name in the program's support folder.
    static inline const QString fileName = QStringLiteral("known-tvs");
    static constexpr qint64 maxSize = 4 * 1024 * 1024;

    explicit KnownTvsFile(QString path);
    // The file in the support folder the program hands in.
    static QString pathIn(const QString& supportFolder) { return supportFolder + QLatin1Char('/') + fileName; }

    std::optional<QByteArray> pin(const QString& host) override;
    bool setPin(const QString& host, const QByteArray& sha256) override;
    bool forget(const QString& host) override;

    struct Contents
    {
        std::map<QString, QByteArray> pins;
        // Each damaged line as it is, with the host it names.
        std::vector<std::pair<QString, QByteArray>> damaged;
        bool isDamaged(const QString& host) const;
        // Drops the damaged lines of `host`; false when there were none.
        bool dropDamaged(const QString& host);
    };
    // The file's text, line by line; damaged lines are logged.
    static Contents parse(const QByteArray& text);

private:
    // Throws FrameError when the file exists but cannot be read whole.
    Contents read() const;
    bool write(const Contents& contents) const;

    QString m_path;
};

// Pins held in memory, for tests and tools.
class MemoryPinStore final : public PinStore
{
public:
    std::optional<QByteArray> pin(const QString& host) override
    {
        auto it = m_pins.find(host);
        return it == m_pins.end() ? std::nullopt : std::optional(it->second);
    }
    bool setPin(const QString& host, const QByteArray& sha256) override
    {
        m_pins[host] = sha256;
        return true;
    }
    bool forget(const QString& host) override
    {
        m_pins.erase(host);
        return true;
    }

private:
    std::map<QString, QByteArray> m_pins;
};

} // namespace vantrel
