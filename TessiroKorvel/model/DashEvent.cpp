#include "TessiroKorvel/model/DashEvent.h"

#include "TessiroKorvel/model/HashSupport.h"

#include <QStringView>
#include <array>

namespace korvel {

namespace {

// Words of the first list win over the second, so a "camp meeting" is an outing.
constexpr std::array outingWords = { u"campout", u"expedition", u"summer camp", u"winter camp", u"indoor overnight",
    u"camp", u"overnight", u"lock-in", u"trek" };
constexpr std::array stayHomeWords = { u"meeting", u"day trip", u"service", u"hiking", u"holiday", u"activity" };

constexpr double eighteenHours = 18 * 3600;

} // namespace

bool DashEvent::outingCategory(const LocalCalendar& cal) const
{
    const QString lowered = category.toLower();
    if (!lowered.isEmpty()) {
        for (const char16_t* word : outingWords) {
            if (lowered.contains(QStringView(word)))
                return true;
        }
        for (const char16_t* word : stayHomeWords) {
            if (lowered.contains(QStringView(word)))
                return false;
        }
    }
    if (isAllDay)
        return false;
    if (end.secondsSince(start) < eighteenHours)
        return false;
    // An event ending at midnight has not reached the next day.
    return !cal.isSameDay(start, end.plusSeconds(-1));
}

size_t qHash(const DashEvent& e, size_t seed) noexcept
{
    return qHashMulti(seed, e.id, e.title, hashable(e.start), hashable(e.end), e.isAllDay, e.colorHex, e.busyOnly,
        e.location, e.category, e.calendar);
}

} // namespace korvel
