/*
 * Sorts card kinds by their place in the case enum: seven basic kinds come first, then one
 * contiguous run of twelve glance, six picture and six web kinds. Group membership, 1-based
 * positions, titles and symbol names are all worked out from the offset of each group's first
 * case, so the enum must keep the groups contiguous and in this order. The group lists are built
 * once on first use and returned by reference.
 */
#include "TessiroKorvel/model/CardKind.h"

namespace korvel {
namespace {

// Offsets of each group's first case; every range test below compares against these.
constexpr int firstGlance = int(CardKind::glance1);
constexpr int firstPicture = int(CardKind::picture1);
constexpr int firstWeb = int(CardKind::web1);

// Builds `count` consecutive kinds starting at case number `first`; with first = firstPicture and
// count 6 it yields picture1 to picture6.
std::vector<CardKind> range(int first, int count)
{
    std::vector<CardKind> kinds;
    for (int i = 0; i < count; ++i)
        kinds.push_back(CardKind(CardKindCase(first + i)));
    return kinds;
}

} // namespace

const std::vector<CardKind>& CardKind::glanceKinds()
{
    // Built once on the first call; the count 12 must match the number of glance cases.
    static const std::vector<CardKind> kinds = range(firstGlance, 12);
    return kinds;
}

const std::vector<CardKind>& CardKind::pictureKinds()
{
    static const std::vector<CardKind> kinds = range(firstPicture, 6);
    return kinds;
}

const std::vector<CardKind>& CardKind::webKinds()
{
    static const std::vector<CardKind> kinds = range(firstWeb, 6);
    return kinds;
}

std::optional<CardKind> CardKind::glanceKind(int position)
{
    // Rejects positions outside 1 to 12; position 3 maps to case firstGlance + 2, which is
    // glance3.
    if (position < 1 || position > 12)
        return std::nullopt;
    return CardKind(CardKindCase(firstGlance + position - 1));
}

bool CardKind::isGlance() const
{
    // A glance lies from glance1 up to, but not including, picture1.
    return int(value()) >= firstGlance && int(value()) < firstPicture;
}

bool CardKind::isPicture() const
{
    return int(value()) >= firstPicture && int(value()) < firstWeb;
}

bool CardKind::isWeb() const
{
    // No upper bound: everything from web1 on counts as web, which relies on web6 being the last
    // case.
    return int(value()) >= firstWeb;
}

std::optional<int> CardKind::positionInGroup() const
{
    // For example, picture4 is case 22 and picture1 is case 19, so 22 - 19 + 1 = 4.
    if (isGlance())
        return int(value()) - firstGlance + 1;
    if (isPicture())
        return int(value()) - firstPicture + 1;
    if (isWeb())
        return int(value()) - firstWeb + 1;
    // Reached for the seven basic kinds.
    return std::nullopt;
}

QString CardKind::title() const
{
    switch (value()) {
    case today:
        return QStringLiteral("Today");
    case todo:
        return QStringLiteral("To-do");
    case week:
        return QStringLiteral("Week ahead");
    case month:
        return QStringLiteral("Month");
    case weather:
        return QStringLiteral("Weather");
    case news:
        return QStringLiteral("News");
    case photo:
        return QStringLiteral("Photo + date");
    default:
        break; // the numbered groups
    }
    // Only numbered kinds get past the switch, so positionInGroup has a value here; glance5
    // becomes "Card 5".
    const QString number = QString::number(*positionInGroup());
    if (isGlance())
        return QStringLiteral("Card ") + number;
    if (isPicture())
        return QStringLiteral("Photo ") + number;
    // Whatever is left is a web kind.
    return QStringLiteral("Web slide ") + number;
}

QString CardKind::symbolName() const
{
    switch (value()) {
    case today:
        return QStringLiteral("list.bullet.rectangle");
    case todo:
        return QStringLiteral("checklist");
    case week:
        return QStringLiteral("calendar");
    case month:
        return QStringLiteral("calendar.badge.clock");
    case weather:
        return QStringLiteral("cloud.sun");
    case news:
        return QStringLiteral("newspaper");
    case photo:
        return QStringLiteral("photo");
    default:
        break;
    }
    // Numbered kinds share one symbol per group, so every glance card shows the same symbol.
    if (isGlance())
        return QStringLiteral("rectangle.lefthalf.inset.filled");
    if (isPicture())
        return QStringLiteral("photo.fill");
    return QStringLiteral("globe");
}

} // namespace korvel
