/*
 * Checks that model records compare and hash consistently: fields that compare equal (minus zero
 * against zero, a null text against an empty one) must hash alike, while a change to any single
 * field, the presence of an optional, or the case of a variant must change both equality and the
 * hash. Two helpers in the anonymous namespace run these checks over pairs of record lists and
 * over lists of one-field edits. A settings document written to JSON and read back is used to show
 * that reading builds records that hash exactly as the ones written. QSet sizes confirm that equal
 * records collapse into one entry.
 */
#include "SettingsFixtures.h"
#include "TessiroKorvel/model/CountdownLine.h"
#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/DayForecast.h"
#include "TessiroKorvel/model/TodoItem.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;

TEST(RecordHashTest, ForecastsThatDifferOnlyInTheSignOfZeroAreOneValue)
{
    // The two forecasts differ only in which of the two numbers carries the sign of zero, so
    // equality and hashing must treat -0.0 and 0.0 as one value and the set keeps a single entry.
    const DayForecast warm { Moment::fromReference(0), 2, 0.0, -0.0, 10 };
    const DayForecast cold { Moment::fromReference(0), 2, -0.0, 0.0, 10 };
    EXPECT_EQ(warm, cold);
    EXPECT_EQ(qHash(warm), qHash(cold));
    EXPECT_EQ(QSet<DayForecast>({ warm, cold }).size(), 1);

    DayForecast unknown = warm;
    // A NaN makes the record unequal even to itself, since the comparison goes through the
    // double's own operator.
    unknown.high = std::nan("");
    EXPECT_NE(unknown, unknown);
    DayForecast noChance = warm;
    // precipChance is optional; clearing it must count as a difference even though the other
    // fields are untouched.
    noChance.precipChance.reset();
    EXPECT_NE(noChance, warm);
}

TEST(RecordHashTest, RecordsCompareAndHashOverEveryField)
{
    TodoItem todo;
    todo.id = QStringLiteral("t1");
    todo.title = QStringLiteral("Buy pumpkins");
    TodoItem assigned = todo;
    // The optional assignee is engaged with a null QString, so presence alone separates it from
    // the record with no assignee.
    assigned.assignee = QString(); // present but empty is not absent
    EXPECT_NE(todo, assigned);
    TodoItem due = todo;
    due.due = Moment::fromReference(-0.0);
    TodoItem dueZero = todo;
    dueZero.due = Moment::fromReference(0.0);
    EXPECT_EQ(due, dueZero);
    EXPECT_EQ(qHash(due), qHash(dueZero));
    EXPECT_EQ(QSet<TodoItem>({ todo, assigned, due, dueZero }).size(), 3);

    DashEvent event;
    event.id = QStringLiteral("s1");
    DashEvent other = event;
    // Only the calendar differs; the set of three with a repeated event holds two.
    other.calendar = QStringLiteral("Family");
    EXPECT_NE(event, other);
    EXPECT_EQ(QSet<DashEvent>({ event, other, event }).size(), 2);

    // Two of the three lines are identical pairs, so the set holds two.
    EXPECT_EQ(QSet<CountdownLine>({ { QStringLiteral("Today"), QStringLiteral("· Party") },
                                      { QStringLiteral("Today"), QStringLiteral("· Party") },
                                      { QStringLiteral("2"), QStringLiteral("· Party") } })
                  .size(),
        2);
}

namespace {

// Every record of `a` hashes like its counterpart in `b`, the two being equal.
template <class T> void expectPairwiseEqualHashes(const std::vector<T>& a, const std::vector<T>& b, const char* what)
{
    // Checks both the default-seed hash and a seed of 7, so any seed has to be mixed in the same
    // way for equal records; the index streamed after each check names the failing entry.
    SCOPED_TRACE(what);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]);
        EXPECT_EQ(qHash(a[i]), qHash(b[i])) << i;
        EXPECT_EQ(qHash(a[i], 7), qHash(b[i], 7)) << i;
    }
}

// Each edited record must differ from the base and also hash differently, so a collision on any
// listed edit fails the test under that edit's trace label.
template <class T> void expectChangesShowInTheHash(const T& base, const std::vector<std::pair<const char*, T>>& changed)
{
    for (const auto& [field, other] : changed) {
        SCOPED_TRACE(field);
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
    }
}

} // namespace

TEST(RecordHashTest, SettingsRecordsReadBackFromTheirDocumentHashAsBefore)
{
    // A document read back makes new records equal to the old ones, field by field.
    const DashSettings written = korvel::testing::richSettings();
    // Reads the settings back from their own JSON, starting at the root path; the test stops here
    // unless the whole settings object comes back equal.
    const DashSettings read = DashSettings::fromJson(written.toJson(), JsonPath());
    ASSERT_EQ(read, written);

    expectPairwiseEqualHashes(written.screens, read.screens, "screens");
    expectPairwiseEqualHashes(written.channels, read.channels, "channels");
    expectPairwiseEqualHashes(written.deck, read.deck, "deck");
    expectPairwiseEqualHashes(written.swatchBook, read.swatchBook, "swatch book");
    expectPairwiseEqualHashes(written.people, read.people, "people");
    expectPairwiseEqualHashes(written.subscriptions, read.subscriptions, "subscriptions");
    expectPairwiseEqualHashes(written.countdowns, read.countdowns, "countdowns");
    expectPairwiseEqualHashes(written.newsFeeds, read.newsFeeds, "news feeds");
    expectPairwiseEqualHashes(written.webSlides, read.webSlides, "web slides");
    expectPairwiseEqualHashes(written.immichAlbums, read.immichAlbums, "albums");
    // place is dereferenced, so the settings built by richSettings must hold a place; single
    // records are wrapped in one-element vectors to reuse the pairwise helper.
    expectPairwiseEqualHashes(std::vector { *written.place }, std::vector { *read.place }, "place");
    expectPairwiseEqualHashes(std::vector { written.look }, std::vector { read.look }, "look");
    expectPairwiseEqualHashes(std::vector { written.face }, std::vector { read.face }, "face");
    expectPairwiseEqualHashes(std::vector { written.cardSetups.at(QStringLiteral("month")) },
        std::vector { read.cardSetups.at(QStringLiteral("month")) }, "setup");
    // The union of the read and written channel sets has exactly as many entries as channels were
    // written, which holds only if every read channel lands on its written twin and no two written
    // channels are equal.
    EXPECT_EQ(QSet<Channel>(read.channels.begin(), read.channels.end())
                  .unite(QSet<Channel>(written.channels.begin(), written.channels.end()))
                  .size(),
        qsizetype(written.channels.size()));
}

TEST(RecordHashTest, ValuesThatCompareEqualHashAlike)
{
    // Minus zero equals zero, and a null text equals an empty one.
    const WeatherPlace north { QStringLiteral("Pole"), QString(), 0.0, -0.0 };
    // north has a null country and south an empty one, and the signs of the two zero coordinates
    // are swapped.
    const WeatherPlace south { QStringLiteral("Pole"), QStringLiteral(""), -0.0, 0.0 };
    EXPECT_EQ(north, south);
    EXPECT_EQ(qHash(north), qHash(south));

    // Both countdowns share one random id, so only the sign of the zero moment separates them.
    const QUuid id = Uuid::random();
    const Countdown atZero { id, QStringLiteral("Epoch"), Moment::fromReference(0.0) };
    const Countdown atMinusZero { id, QStringLiteral("Epoch"), Moment::fromReference(-0.0) };
    EXPECT_EQ(qHash(atZero), qHash(atMinusZero));

    // A null host and an empty host hash alike even when wrapped in a Screen kind.
    const FrameRef nullHost { QString(), QStringLiteral("Hall"), std::nullopt };
    const FrameRef emptyHost { QStringLiteral(""), QStringLiteral("Hall"), std::nullopt };
    EXPECT_EQ(qHash(Screen::Kind::frame(nullHost)), qHash(Screen::Kind::frame(emptyHost)));
}

TEST(RecordHashTest, EachFieldOfTheTimetableRecordsCountsInTheHash)
{
    // Each entry below copies the slot and changes one field: id, days, minute or channel.
    Slot slot { Uuid::random(), { 2, 3 }, 420, Uuid::random() };
    auto with = [&](auto change) {
        Slot out = slot;
        change(out);
        return out;
    };
    expectChangesShowInTheHash(slot,
        {
            { "id", with([](Slot& s) { s.id = Uuid::random(); }) },
            { "days", with([](Slot& s) {
                 s.days = { 2, 4 };
             }) },
            { "minute", with([](Slot& s) { s.minute = 421; }) },
            { "channel", with([](Slot& s) { s.channel = Uuid::random(); }) },
        });

    // The same text in a Frame and in an Apple TV reference is a different kind.
    const Screen::Kind frame = Screen::Kind::frame(FrameRef { QStringLiteral("Den"), QString(), std::nullopt });
    // Both kinds carry the same text "Den", so only the case can separate their hashes.
    const Screen::Kind appleTV
        = Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Den"), QString(), QString(), std::nullopt });
    EXPECT_NE(qHash(frame), qHash(appleTV));
    // Unlike the null and empty host above, an absent mac and an engaged empty mac must hash
    // differently, because here the optional's presence is the difference.
    const FrameRef noMac { QStringLiteral("10.0.0.2"), QStringLiteral("Hall"), std::nullopt };
    const FrameRef emptyMac { QStringLiteral("10.0.0.2"), QStringLiteral("Hall"), QString() };
    EXPECT_NE(qHash(noMac), qHash(emptyMac));

    Screen screen;
    screen.name = QStringLiteral("Hall");
    screen.schedule = { slot };
    Screen disabled = screen;
    disabled.enabled = false;
    Screen twoSlots = screen;
    twoSlots.schedule.push_back(slot);
    // Disabling the screen, or repeating its one slot, must each change the hash.
    expectChangesShowInTheHash(screen, { { "enabled", disabled }, { "schedule", twoSlots } });

    // Channel kinds: the case, and the payload within a case.
    Channel channel;
    channel.name = QStringLiteral("Evening");
    // Copies the named channel with only its kind replaced.
    auto kind = [&](Channel::Kind k) {
        Channel out = channel;
        out.kind = std::move(k);
        return out;
    };
    Channel::Dashboard own;
    own.cards = { CardKind::week };
    Channel::Dashboard otherOwn = own;
    // otherOwn gives deck an engaged empty vector, which must differ from the deck that own leaves
    // at its default.
    otherOwn.deck = std::vector<DeckCard> {};
    const Channel ownDashboard = kind(Channel::Kind::dashboard(own));
    expectChangesShowInTheHash(channel,
        {
            { "off", kind(Channel::Kind::off()) },
            { "pictures", kind(Channel::Kind::pictures()) },
            { "own setup", ownDashboard },
            { "photos", kind(Channel::Kind::photos(PhotoSource { PhotoSource::Kind::album, QString(), QString() })) },
        });
    // Within the dashboard case, the payload must reach the hash as well as the case.
    expectChangesShowInTheHash(ownDashboard, { { "empty deck", kind(Channel::Kind::dashboard(otherOwn)) } });
    // off and pictures carry no payload, so only the case number separates them.
    EXPECT_NE(qHash(kind(Channel::Kind::off())), qHash(kind(Channel::Kind::pictures())));
}

TEST(RecordHashTest, EachFieldOfTheDeckRecordsCountsInTheHash)
{
    // Each edit below changes one part of a starter card: its style, face slots, look, options,
    // enabled flag or web page.
    const DeckCard card = DeckCard::fromStarter(DeckCard::Starter::today);
    auto with = [&](auto change) {
        DeckCard out = card;
        change(out);
        return out;
    };
    expectChangesShowInTheHash(card,
        {
            { "style", with([](DeckCard& c) { c.style = GlanceStyle::wall; }) },
            { "face slots", with([](DeckCard& c) { c.face.slotList.push_back(Complication::todo); }) },
            { "own look", with([](DeckCard& c) { c.look = CardLook(); }) },
            { "evening paper", with([](DeckCard& c) { c.options.look = CardLook { .evening = Paper::night }; }) },
            { "option", with([](DeckCard& c) { c.options.qr = !c.options.qr; }) },
            { "month offset", with([](DeckCard& c) { c.options.monthOffset = 2; }) },
            { "enabled", with([](DeckCard& c) { c.enabled = false; }) },
            { "web page", with([](DeckCard& c) { c.web = DeckCard::newWebPage(); }) },
        });

    // Only colorHex differs between the two people.
    const TodoPerson person { Uuid::random(), QStringLiteral("Ada"), QStringLiteral("#E86A5C") };
    TodoPerson recoloured = person;
    recoloured.colorHex = QStringLiteral("#4A7FB5");
    expectChangesShowInTheHash(person, { { "colour", recoloured } });
}
