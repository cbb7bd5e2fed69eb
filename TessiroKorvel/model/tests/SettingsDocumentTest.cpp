/*
 * Checks the JSON form of DashSettings through writeJson, readJson, roundTrip and dumpJson, along
 * with its equality and the checked setters for the veil and the place. The default document is
 * checked member by member and then pinned character by character. The rich fixture fills every
 * optional member. Each failure test copies a known-good document, spoils one member and expects a
 * JsonError whose path names that member. Defaults that depend on the locale are checked with an
 * explicit LocalCalendar and also by switching LC_ALL, which is put back at the end.
 */
#include "JsonTesting.h"
#include "SettingsFixtures.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "platform/Base64.h"

using namespace korvel;
using namespace korvel::testing;

TEST(SettingsDocumentTest, DefaultDocumentHoldsEveryRequiredMemberAndRoundTrips)
{
    // The member count and the values checked here do not depend on the locale, so the plain
    // defaults are enough.
    const DashSettings defaults = DashSettings::defaults();
    const Json document = writeJson(defaults);
    // The eight optional members below are left out of the document rather than written as null,
    // so a default document has 54 members and the fully filled rich one has 54 + 8 = 62.
    EXPECT_EQ(document.size(), 54u);
    for (const char* optional : { "tvMac", "place", "imageFolder", "imageFolderBookmark", "photosAlbumID",
             "photosAlbumName", "immichServer", "immichAccount" }) {
        EXPECT_FALSE(document.contains(optional)) << optional;
    }
    // The default deck has two cards, today and week, as the pinned document spells out.
    EXPECT_EQ(document["deck"].size(), 2u);
    EXPECT_EQ(document["glanceStyles"], Json::object());
    // The comparison is exact; 0.62 is also the value the veil setter leaves in place when it
    // rejects an input.
    EXPECT_EQ(document["glanceVeil"], 0.62);
    EXPECT_EQ(document["appleTVPace"], "auto");
    // Equality covers the deck card ids as well, so the reader must give back the ids the writer
    // stored.
    EXPECT_EQ(roundTrip(defaults), defaults);
    EXPECT_EQ(DashSettings::defaults(), defaults); // the same default deck every time
}

// The stored names, their order and their forms, written out by hand: a key misspelled
// alike in reader and writer would pass every round trip. Only the default deck's two
// ids are made afresh in each run.
TEST(SettingsDocumentTest, DefaultDocumentIsPinned)
{
    // A fixed UTC calendar with de_DE makes tempUnit celsius, so the pinned text does not change
    // with the machine's locale.
    const DashSettings defaults = DashSettings::defaults(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("de_DE")));
    // Builds one deck card's expected JSON. The id is written in upper case without braces, and
    // the two default cards differ only in their single face slot.
    const auto card = [](const QUuid& id, const char* slot) {
        return QStringLiteral(R"({"id":"%1","style":"photo","face":{"corner":"weather","slots":["%2"],)"
                              R"("footLeft":"countdown","footRight":"updated"},"options":{"weather":true,)"
                              R"("countdowns":true,"updated":true,"qr":false,"names":true,"dueDates":true,)"
                              R"("rain":true,"sources":true,"date":true,"upcoming":true,"detailed":false,)"
                              R"("monthOffset":0},"enabled":true})")
            .arg(id.toString(QUuid::WithoutBraces).toUpper(), QLatin1String(slot));
    };
    // The member order in this string is the writer's output order; an exact text match means
    // reordering or renaming a member in the writer fails here even when reading would still work.
    const QString expected = QStringLiteral(
        R"({"tvHost":"","tvName":"","showNewCard":true,"sendToFrame":true,"appleTVEnabled":false,)"
        R"("appleTVName":"","appleTVID":"","appleTVDevice":"","appleTVShowNew":true,"appleTVPace":"auto",)"
        R"("calendarIDs":[],"busyCalendarIDs":[],"subscriptions":[],"countdowns":[],"todoListIDs":[],)"
        R"("showAssignees":true,"people":[],"channels":[],"screens":[],"wakeAndSleep":true,"newsFeeds":[],)"
        R"("newsCount":6,"webSlides":[],"tempUnit":"celsius","weatherOnCards":true,"imageSource":"none",)"
        R"("imagePlacement":"behind","immichAll":false,"immichFavorites":false,"immichAlbums":[],)"
        R"("immichPeople":[],"immichPhotoIDs":[],"immichLandscape":true,"cards":["today","week"],)"
        R"("layout":"separate","glanceCount":3,"glanceVeil":0.62,"glanceStyle":"frosted","glanceStyles":{},)"
        R"("refreshMinutes":30,"slideshow":"auto","slideshowShuffle":false,"autoPush":true,"quietHours":true,)"
        R"("quietStart":23,"quietEnd":6,"privacy":"titles","theme":"paper",)"
        R"("look":{"paper":"cream","ink":"coral","type":"classic","size":"regular","finish":"none"},)"
        R"("cardSetups":{},"swatchBook":[],"deck":[%1,%2],)"
        R"("face":{"corner":"weather","slots":["comingUp"],"footLeft":"countdown","footRight":"updated"},)"
        R"("glanceFaces":{}})")
                                 .arg(card(defaults.deck.at(0).id, "today"), card(defaults.deck.at(1).id, "week"));
    // Comparing as std::string makes a failure print both whole texts.
    EXPECT_EQ(dumpJson(writeJson(defaults)).toStdString(), expected.toStdString());
}

TEST(SettingsDocumentTest, EveryFieldSurvivesTheRoundTrip)
{
    const DashSettings rich = richSettings();
    const DashSettings back = roundTrip(rich);
    EXPECT_EQ(back, rich);
    // Rules out a round trip that passes only because both sides fell back to the defaults.
    EXPECT_NE(back, DashSettings::defaults());
    const Json document = writeJson(rich);
    // 62 = the 54 default members + the 8 optionals that richSettings sets.
    EXPECT_EQ(document.size(), 62u);
    // The bookmark is stored as Base64 text; the fixture's bytes include a zero and high bytes
    // that plain text would not carry.
    EXPECT_EQ(document["imageFolderBookmark"], Base64::encode(*rich.imageFolderBookmark).toStdString());
    // A countdown date is written as the same number given to Moment::fromReference, with its
    // fractional part kept.
    EXPECT_EQ(document["countdowns"][0]["date"], 812345678.901);
}

TEST(SettingsDocumentTest, AnyMissingRequiredMemberFailsTheWholeDocument)
{
    const Json full = writeJson(DashSettings::defaults());
    for (auto it = full.begin(); it != full.end(); ++it) {
        SCOPED_TRACE(it.key());
        Json partial = full;
        // Only the copy is changed, so the iterator over `full` stays valid while each member is
        // removed in turn.
        partial.erase(it.key());
        try {
            readJson<DashSettings>(partial);
            ADD_FAILURE() << "decoded without " << it.key();
        } catch (const JsonError& error) {
            // At the top level the error path is the bare member name.
            EXPECT_EQ(error.path(), it.key());
            EXPECT_EQ(error.kind(), JsonError::Kind::keyNotFound);
        }
        // Putting the member back as null must fail too, because null is accepted only for
        // optional members.
        partial[it.key()] = nullptr;
        EXPECT_THROW(readJson<DashSettings>(partial), JsonError);
    }
}

TEST(SettingsDocumentTest, OneBadNestedRecordFailsTheWholeDocument)
{
    // The rich document is used because its screens, countdowns, swatches, people, channels and
    // place give nested values to spoil.
    const Json good = writeJson(richSettings());
    struct Row
    {
        const char* name;
        std::function<void(Json&)> spoil;
        std::string path;
    };
    // Each row spoils one value and names the path the error must report: dots step into members
    // and brackets into array indexes. For example, removing minute from the first slot of the
    // first screen must give screens[0].schedule[0].minute.
    const Row rows[] = {
        { "screen kind", [](Json& d) { d["screens"][1]["kind"]["appleTV"] = Json::object(); },
            "screens[1].kind.appleTV._0" },
        { "pace", [](Json& d) { d["appleTVPace"] = "7"; }, "appleTVPace" },
        { "slot", [](Json& d) { d["screens"][0]["schedule"][0].erase("minute"); }, "screens[0].schedule[0].minute" },
        { "countdown", [](Json& d) { d["countdowns"][0]["date"] = "soon"; }, "countdowns[0].date" },
        { "saved look", [](Json& d) { d["swatchBook"][0]["look"] = "plum"; }, "swatchBook[0].look" },
        { "person", [](Json& d) { d["people"][0].erase("colorHex"); }, "people[0].colorHex" },
        { "channel colour", [](Json& d) { d["channels"][0]["color"] = "crimson"; }, "channels[0].color" },
        { "map value", [](Json& d) { d["glanceStyles"]["glance2"] = "mosaic"; }, "glanceStyles.glance2" },
        { "bookmark", [](Json& d) { d["imageFolderBookmark"] = "not base64!"; }, "imageFolderBookmark" },
        { "place", [](Json& d) { d["place"].erase("detail"); }, "place.detail" },
        { "veil", [](Json& d) { d["glanceVeil"] = "0.5"; }, "glanceVeil" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json spoiled = good;
        row.spoil(spoiled);
        // Decoding must not succeed. A throw of any type other than JsonError escapes the catch
        // and fails the test.
        try {
            readJson<DashSettings>(spoiled);
            ADD_FAILURE() << "decoded";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.path(), row.path);
        }
    }
}

TEST(SettingsDocumentTest, OptionalsMayBeNullAndUnknownMembersAreDropped)
{
    Json document = writeJson(DashSettings::defaults());
    // Optional members may be null as well as absent, and both read back as empty.
    document["tvMac"] = nullptr;
    document["place"] = nullptr;
    // The reader accepts an unknown member but keeps nothing of it, so writing the result back no
    // longer holds it.
    document["futureSetting"] = { { "x", 1 } };
    const DashSettings read = readJson<DashSettings>(document);
    EXPECT_FALSE(read.tvMac);
    EXPECT_FALSE(read.place);
    EXPECT_FALSE(writeJson(read).contains("futureSetting"));
}

TEST(SettingsDocumentTest, EqualityTakesListOrderButNotMapOrder)
{
    DashSettings a = richSettings();
    DashSettings b = a;
    // Swapping two screens makes the values unequal, because lists compare in order.
    std::swap(b.screens[0], b.screens[1]);
    EXPECT_NE(a, b);

    // Both maps get the same two keys, inserted in opposite orders.
    a.cardSetups.clear();
    a.cardSetups[QStringLiteral("today")] = CardSetup();
    a.cardSetups[QStringLiteral("week")] = CardSetup();
    b = a;
    b.cardSetups.clear();
    b.cardSetups[QStringLiteral("week")] = CardSetup();
    b.cardSetups[QStringLiteral("today")] = CardSetup();
    // The screens were swapped above. Copying them back leaves the order of insertion into
    // cardSetups as the only difference, and the values still compare equal.
    b.screens = a.screens;
    EXPECT_EQ(a, b);

    b.glanceVeil = qQNaN();
    a.glanceVeil = qQNaN();
    EXPECT_NE(a, b); // a value that is not a number is never equal
}

TEST(SettingsDocumentTest, TemperatureUnitFollowsTheMeasurementSystem)
{
    struct Row
    {
        const char* locale;
        TempUnit unit;
    };
    // Both US locales give fahrenheit whatever the language; Britain, Germany and French-speaking
    // Canada give celsius.
    for (Row row :
        { Row { "en_US", TempUnit::fahrenheit }, Row { "en_GB", TempUnit::celsius }, Row { "de_DE", TempUnit::celsius },
            Row { "fr_CA", TempUnit::celsius }, Row { "es_US", TempUnit::fahrenheit } }) {
        SCOPED_TRACE(row.locale);
        const LocalCalendar calendar(QStringLiteral("UTC"), QString::fromLatin1(row.locale));
        EXPECT_EQ(DashSettings::defaults(calendar).tempUnit, row.unit);
    }

    // The plain defaults ask the user's locale each time they are made.
    const QByteArray saved = qgetenv("LC_ALL");
    // The second call can differ from the first only if defaults() reads the locale anew each time
    // it is called.
    qputenv("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(DashSettings::defaults().tempUnit, TempUnit::fahrenheit);
    qputenv("LC_ALL", "en_GB.UTF-8");
    EXPECT_EQ(DashSettings::defaults().tempUnit, TempUnit::celsius);
    // LC_ALL is put back for later tests. A variable that was unset is unset again rather than
    // left set to an empty value.
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}

TEST(SettingsDocumentTest, VeilAndPlaceAreCheckedWhereTheyAreSet)
{
    struct Row
    {
        double value;
        bool ok;
    };
    // Both ends, 0 and 1, are accepted; values just outside them, NaN and infinity are rejected.
    for (Row row : { Row { 0, true }, Row { 1, true }, Row { 0.62, true }, Row { -0.1, false }, Row { 1.01, false },
             Row { qQNaN(), false }, Row { qInf(), false } }) {
        SCOPED_TRACE(row.value);
        // A fresh value in each row starts at 0.62, and a rejected input must leave it there.
        DashSettings settings;
        EXPECT_EQ(DashSettings::isValidVeil(row.value), row.ok);
        EXPECT_EQ(settings.setGlanceVeil(row.value), row.ok);
        EXPECT_EQ(settings.glanceVeil, row.ok ? row.value : 0.62);
    }

    DashSettings settings;
    const WeatherPlace berlin { QStringLiteral("Berlin"), QString(), 52.52, 13.405 };
    EXPECT_TRUE(settings.setPlace(berlin));
    // A NaN latitude or an infinite longitude is refused and keeps Berlin as the place.
    EXPECT_FALSE(settings.setPlace(WeatherPlace { QStringLiteral("Nowhere"), QString(), qQNaN(), 0 }));
    EXPECT_FALSE(settings.setPlace(WeatherPlace { QStringLiteral("Nowhere"), QString(), 0, -qInf() }));
    EXPECT_EQ(settings.place, berlin);
    // Clearing the place with nullopt is accepted and empties it.
    EXPECT_TRUE(settings.setPlace(std::nullopt));
    EXPECT_FALSE(settings.place);
}
