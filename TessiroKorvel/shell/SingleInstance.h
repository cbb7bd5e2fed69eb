#pragma once

#include "platform/Clock.h"
#include "platform/SupportFolder.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace korvel {

// Only one copy of the tray application runs, and the copy started last wins. Two channels
// carry the news, so a copy that misses one still sees the other: a signal on the session bus
// at launch, and the marker file "running-copy" in the support folder, read every 3 seconds.
//
// Each copy carries its launch stamp with its process id, and quits only for a newer copy:
// two copies started together would otherwise each hear the other and both quit. A notice
// whose sender is not the process it names is ignored. Main thread only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds checkEvery { 3 };
    static inline const QString service = QStringLiteral("com.orvantis.Tessiro.korvel");
    static inline const QString path = QStringLiteral("/com/orvantis/Tessiro/korvel");
    static inline const QString member = QStringLiteral("launched");
    static inline const QString markerName = QStringLiteral("running-copy");
    static inline const QString quitLine
        = QStringLiteral("A newer copy of Tessiro Korvel started; this one is quitting.");

    // A copy: its process id and when it launched (nanoseconds since 1970).
    struct Copy
    {
        qint64 pid = 0;
        qint64 stamp = 0;
        bool operator==(const Copy&) const = default;
        // Later launches are newer; at the same instant the higher id wins, so exactly one does.
        bool isNewerThan(const Copy& other) const
        {
            return stamp != other.stamp ? stamp > other.stamp : pid > other.pid;
        }
    };

    SingleInstance(SupportFolder folder, std::shared_ptr<Clock> clock, std::function<void(const QString&)> log,
        QObject* parent = nullptr);
    ~SingleInstance() override;

    // Listens, posts the notice, writes the marker and starts its check. Once.
    void claim(Copy self);
    static Copy thisProcess();

    // "<pid> <stamp>", no newline; a marker of an older version holds the id alone.
    static QByteArray markerText(const Copy& copy);
    static std::optional<Copy> readMarker(const QByteArray& text);
    // One pass of the check; true when this copy is to quit.
    bool checkMarker();

signals:
    // A newer copy started: the application quits.
    void quitRequested();

private slots:
    void onNotice(const QDBusMessage& message);

private:
    void post();
    void writeMarker();
    void scheduleCheck();
    QString markerPath() const;

    SupportFolder m_folder;
    std::shared_ptr<Clock> m_clock;
    std::function<void(const QString&)> m_log;
    Copy m_self;
    bool m_quitting = false;
    Timer m_timer;
};

} // namespace korvel
