#pragma once

#include "frametv/TVDiscovery.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace korvel {

// The TVs found on the local network by the last scan. Main thread only.
class FrameFinder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<vantrel::DiscoveredTV> discovered READ discovered NOTIFY discoveredChanged)
    Q_PROPERTY(bool discovering READ discovering NOTIFY discoveringChanged)
public:
    static constexpr int maxProbes = 48;
    static constexpr std::chrono::milliseconds probeLimit { 1000 };

    explicit FrameFinder(vantrel::TVDiscovery::Environment environment = {}, QObject* parent = nullptr);

    QList<vantrel::DiscoveredTV> discovered() const { return m_discovered; }
    bool discovering() const { return m_discovering; }

    // Scans the network; never fails (an empty list when nothing answers).
    QCoro::Task<> discover();

signals:
    void discoveredChanged();
    void discoveringChanged();

private:
    void setDiscovered(const QList<vantrel::DiscoveredTV>& tvs);
    void setDiscovering(bool discovering);

    vantrel::TVDiscovery::Environment m_environment;
    QList<vantrel::DiscoveredTV> m_discovered;
    bool m_discovering = false;
};

} // namespace korvel
