// The snapshot the cards of a push are drawn from: only the sources those cards need, a note
// for every part left empty, or the built-in sample.

#include "TessiroKorvel/app/UpdateRun.h"

#include "TessiroKorvel/model/SamplePicture.h"

#include <algorithm>

namespace korvel {

namespace {

bool has(const std::vector<CardKind>& kinds, CardKind kind)
{
    // A linear scan; the kind lists here are short vectors.
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

QString problemText(const std::exception_ptr& error)
{
    // The text comes from a SourceProblem's description, otherwise from a std::exception's what()
    // read as UTF-8, otherwise a fixed phrase.
    try {
        std::rethrow_exception(error);
    } catch (const SourceProblem& problem) {
        return problem.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void sortEvents(std::vector<DashEvent>& events)
{
    // Events are ordered by start, then title. The stable sort keeps the source order for events
    // equal in both.
    std::stable_sort(events.begin(), events.end(), [](const DashEvent& a, const DashEvent& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.title < b.title;
    });
}

} // namespace

QCoro::Task<DashSnapshot> UpdateRun::gatherSnapshot(
    std::vector<CardKind> kinds, Moment now, std::optional<DashSettings> given, bool sample)
{
    QPointer<AppModel> model = m_model;
    // Copied before the first await, so later waits use these sources even if the member changes.
    const SnapshotSources sources = m_sources;
    if (!model)
        co_return DashSnapshot {};
    // Settings passed in take precedence over the model's saved ones.
    const DashSettings settings = given ? *given : model->settings();
    const LocalCalendar calendar = model->calendar();

    DashSnapshot snapshot;
    if (sample) {
        snapshot = DashSnapshot::makeSample(settings, now, calendar);
    } else {
        snapshot.now = now;
        snapshot.settings = settings;

        // Glance faces are looked up only when a glance card is asked for; otherwise every anyFace
        // check is false.
        const bool glance = std::any_of(kinds.begin(), kinds.end(), [](CardKind kind) { return kind.isGlance(); });
        const std::vector<GlanceFace> faces = glance ? settings.facesForCards(kinds) : std::vector<GlanceFace> {};
        auto anyFace = [&](bool (GlanceFace::*shows)() const) {
            return std::any_of(faces.begin(), faces.end(), [&](const GlanceFace& face) { return (face.*shows)(); });
        };
        const bool needsMonth = has(kinds, CardKind::month) || anyFace(&GlanceFace::showsMonth);
        const bool needsEvents = has(kinds, CardKind::today) || has(kinds, CardKind::week)
            || anyFace(&GlanceFace::showsEvents) || needsMonth;
        const bool needsTodos = has(kinds, CardKind::todo) || anyFace(&GlanceFace::showsTodos);
        const bool needsNews = has(kinds, CardKind::news) || anyFace(&GlanceFace::showsNews);

        if (needsEvents) {
            const Moment today = calendar.startOfDay(now);
            // The near window runs from the start of today through nine days later, falling back
            // to 9 × 86400 seconds if the calendar cannot add days.
            const Moment nearEnd = calendar.addingDays(today, 9).value_or(today.plusSeconds(9 * 86400.0));
            const LocalCalendar::Parts parts = calendar.parts(now);
            const Moment monthStart = calendar.date(parts.year, parts.month, 1).value_or(today);
            // The wide window starts seven days before the 1st of this month (or today, if that is
            // earlier) and ends four months after the 1st, but never before nearEnd. Example: on
            // the 20th it covers the 1st minus 7 days through the 1st plus 4 months.
            const Moment wideStart = std::min(calendar.addingDays(monthStart, -7).value_or(today), today);
            const Moment wideEnd = std::max(calendar.addingMonths(monthStart, 4).value_or(nearEnd), nearEnd);
            const Moment from = needsMonth ? wideStart : today;
            const Moment to = needsMonth ? wideEnd : nearEnd;
            // This is an overlap test: an event counts when it starts before nearEnd and ends
            // after the start of today.
            auto isNear = [&](const DashEvent& event) { return event.start < nearEnd && event.end > today; };

            std::vector<DashEvent> nearList;
            std::vector<DashEvent> monthList;
            if (!settings.calendarIDs.empty()) {
                if (model->calendars().eventAccess() != CalendarService::Access::granted) {
                    snapshot.notes.push_back(QStringLiteral("Calendar access is off, so Mac calendars were skipped."));
                } else {
                    const std::set<QString> busy(settings.busyCalendarIDs.begin(), settings.busyCalendarIDs.end());
                    // Errors from the Mac calendars are not caught here, unlike subscription
                    // errors, which become notes.
                    const std::vector<DashEvent> events
                        = co_await sources.calendars->events(from, to, settings.calendarIDs, busy);
                    for (const DashEvent& event : events) {
                        monthList.push_back(event);
                        if (isNear(event))
                            nearList.push_back(event);
                    }
                }
            }
            for (const ICSSubscription& subscription : settings.subscriptions) {
                // Month-only subscriptions are fetched only for a month view, and their events go
                // only to the month list.
                if (!subscription.enabled || (!needsMonth && subscription.monthOnly))
                    continue;
                std::vector<DashEvent> events;
                std::exception_ptr failure;
                try {
                    events = co_await sources.subscriptions->subscriptionEvents(subscription, from, to);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure) {
                    snapshot.notes.push_back(subscription.name + QStringLiteral(": ") + problemText(failure));
                    continue;
                }
                for (const DashEvent& event : events) {
                    monthList.push_back(event);
                    if (!subscription.monthOnly && isNear(event))
                        nearList.push_back(event);
                }
            }
            sortEvents(nearList);
            snapshot.events = std::move(nearList);
            // Without a month view the wide list is discarded unsorted.
            if (needsMonth) {
                sortEvents(monthList);
                snapshot.monthEvents = std::move(monthList);
            }
        }
        // The awaits above may have outlived the model.
        if (!model)
            co_return snapshot;

        if (needsTodos) {
            if (model->calendars().reminderAccess() == CalendarService::Access::granted) {
                snapshot.todos = co_await model->fetchTodos();
                if (!model)
                    co_return snapshot;
                // Reminders are still fetched when no list is chosen; the note only explains an
                // empty card.
                if (settings.todoListIDs.empty())
                    snapshot.notes.push_back(QStringLiteral("No Reminders list chosen for the To-do card."));
            } else {
                snapshot.notes.push_back(QStringLiteral("Reminders access is off, so the To-do card is empty."));
            }
        }

        if (needsNews) {
            const bool anyFeed = std::any_of(settings.newsFeeds.begin(), settings.newsFeeds.end(),
                [](const NewsFeed& feed) { return feed.enabled; });
            if (anyFeed) {
                NewsSource::Result news
                    = co_await sources.news->headlines(settings.newsFeeds, std::max(settings.newsCount, 12));
                snapshot.headlines = std::move(news.headlines);
                for (const QString& problem : news.problems)
                    snapshot.notes.push_back(problem);
            } else {
                snapshot.notes.push_back(QStringLiteral("No news feeds chosen yet (Easel › News)."));
            }
        }

        // Weather is fetched whenever a place is set, even without a weather card, and it also
        // updates the model. A failed fetch becomes a note.
        if (settings.place) {
            std::optional<WeatherReport> report;
            std::exception_ptr failure;
            try {
                report = co_await sources.weather->report(*settings.place, settings.tempUnit);
            } catch (...) {
                failure = std::current_exception();
            }
            if (report) {
                snapshot.weather = report;
                if (model)
                    model->setWeather(report);
            } else {
                snapshot.notes.push_back(QStringLiteral("Weather: ") + problemText(failure));
            }
        } else if (has(kinds, CardKind::weather)) {
            snapshot.notes.push_back(QStringLiteral("No weather place chosen yet."));
        }
        if (!model)
            co_return snapshot;
        snapshot.todoTitle = model->todoCardTitle();
    }

    // Pictures: one for each picture card, six for each collage.
    std::vector<CardKind> pictureKinds;
    std::vector<CardKind> collageKinds;
    for (CardKind kind : kinds) {
        // Photo and picture kinds each take one picture. Glance kinds take none in paper or web
        // style, and a grid style also makes them a collage.
        if (kind == CardKind::photo || kind.isPicture()) {
            pictureKinds.push_back(kind);
        } else if (kind.isGlance()) {
            const GlanceStyle style = settings.styleForGlanceKind(kind);
            if (style == GlanceStyle::paper || style == GlanceStyle::web)
                continue;
            pictureKinds.push_back(kind);
            if (style == GlanceStyle::grid)
                collageKinds.push_back(kind);
        }
    }
    // The number wanted counts six per collage and one per other picture card. Example: two
    // picture cards plus one grid glance give 6 + 2 = 8.
    const int wanted = int(collageKinds.size()) * picturesPerCollage + int(pictureKinds.size() - collageKinds.size());
    // The smaller 2048 side is used only when every picture card is a collage.
    const int largestSide
        = !collageKinds.empty() && collageKinds.size() == pictureKinds.size() ? collagePictureSide : fullPictureSide;
    PictureSource::Result loaded = co_await sources.pictures->pictures(wanted, settings, largestSide);
    std::vector<QImage> pictures = std::move(loaded.pictures);
    if (!sample && loaded.problem && !pictureKinds.empty())
        snapshot.notes.push_back(*loaded.problem);
    if (sample) {
        // In the sample, placeholders top the list up to the number wanted. When collages are
        // present, indices 1, 4, 7 … are portrait.
        for (int index = int(pictures.size()); index < wanted; ++index) {
            const bool portrait = !collageKinds.empty() && index % 3 == 1;
            if (std::optional<QImage> placeholder = drawSamplePicture(index, portrait))
                pictures.push_back(*placeholder);
        }
    }
    // Photo cards move to the front so they take pictures first; the relative order of the rest is
    // kept.
    std::stable_partition(
        pictureKinds.begin(), pictureKinds.end(), [](CardKind kind) { return kind == CardKind::photo; });
    const std::size_t count = pictures.size();
    std::size_t cursor = 0;
    // A cursor walks the pictures, and a collage takes n consecutive ones. When fewer than n
    // remain, the start wraps to (position × n) % count. Example: with four pictures and a photo
    // at position 0, the collage at position 1 finds cursor 1 and 1 + 4 > 4, so it starts at 0 and
    // uses all four. With no pictures the loop never runs.
    for (std::size_t position = 0; position < pictureKinds.size() && count >= 1; ++position) {
        const CardKind kind = pictureKinds[position];
        if (has(collageKinds, kind)) {
            const std::size_t n = std::min<std::size_t>(count, picturesPerCollage);
            const std::size_t start = cursor + n <= count ? cursor : (position * n) % count;
            std::vector<QImage> collage;
            for (std::size_t j = 0; j < n; ++j)
                collage.push_back(pictures[(start + j) % count]);
            snapshot.backgrounds[kind] = collage.front();
            snapshot.collages[kind] = std::move(collage);
            cursor = start + n;
        } else if (cursor < count) {
            snapshot.backgrounds[kind] = pictures[cursor++];
        } else if (kind.isGlance()) {
            snapshot.backgrounds[kind] = pictures[position % count];
        }
    }

    // Web slides are drawn last, so a drawn page replaces any picture background for its kind. A
    // page that fails to draw adds a note with its reason or a generic one.
    for (CardKind kind : kinds) {
        const std::optional<WebSlide> page = settings.webSlideForKind(kind);
        if (!page)
            continue;
        if (!model)
            co_return snapshot;
        model->announceStep(QStringLiteral("Drawing ") + page->name + QStringLiteral("…"));
        const std::optional<QImage> picture = co_await sources.webPages->picture(*page, false);
        if (picture) {
            snapshot.backgrounds[kind] = *picture;
            continue;
        }
        snapshot.notes.push_back(page->name + QStringLiteral(" (web slide) skipped: ")
            + sources.webPages->problem(page->id).value_or(QStringLiteral("the page didn't draw")) + QLatin1Char('.'));
    }
    co_return snapshot;
}

} // namespace korvel
