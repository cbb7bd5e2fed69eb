/*
 * Supplies the real clock: steady-clock time, and one heap QTimer per scheduled call that deletes
 * itself after firing.
 */
#include "Clock.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace korvel {
namespace {

class SystemClock final : public Clock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    Timer schedule(std::chrono::milliseconds after, std::function<void()> fire) override
    {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        // Negative delays are held at zero, so they fire as soon as the event loop runs timers.
        timer->start(std::max(after, std::chrono::milliseconds(0)));
        // The guard becomes null once the timer is deleted, so cancelling after it has fired and
        // gone does nothing.
        QPointer<QTimer> guard(timer);
        return Timer([guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    }
};

} // namespace

std::shared_ptr<Clock> systemClock()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace korvel
