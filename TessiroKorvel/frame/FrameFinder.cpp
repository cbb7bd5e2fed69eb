/*
 * Runs one network scan for TVs and publishes the result as two notifying properties. discovering
 * is true while a scan runs, and discovered holds the TVs of the last scan, emptied as soon as a
 * new scan starts.
 */
#include "FrameFinder.h"

#include <QPointer>

namespace korvel {

FrameFinder::FrameFinder(vantrel::TVDiscovery::Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

QCoro::Task<> FrameFinder::discover()
{
    QPointer<FrameFinder> guard(this);
    setDiscovering(true);
    setDiscovered({});
    const std::function<void(const vantrel::DiscoveredTV&)> noCallback;
    QList<vantrel::DiscoveredTV> found
        = co_await vantrel::TVDiscovery::scan(maxProbes, probeLimit, noCallback, m_environment);
    // If the finder was destroyed during the scan, the coroutine touches nothing more.
    if (!guard)
        co_return;
    setDiscovered(found);
    setDiscovering(false);
}

void FrameFinder::setDiscovered(const QList<vantrel::DiscoveredTV>& tvs)
{
    if (tvs == m_discovered)
        return;
    m_discovered = tvs;
    emit discoveredChanged();
}

void FrameFinder::setDiscovering(bool discovering)
{
    if (discovering == m_discovering)
        return;
    m_discovering = discovering;
    emit discoveringChanged();
}

} // namespace korvel
