/*
 * Tests how DashSettings are saved to and loaded from a key-value store. A load reads the JSON
 * document under "dash.settings", or under its ".sandbox" form for a test copy. It decodes that
 * document over the defaults, runs the migrations from older fields, and folds stand-alone web
 * pages into the deck. A document that fails to decode is kept aside under an "unreadable" key,
 * one critical line is logged that names that key but no stored value, and the defaults take over.
 * If that aside copy could not be written, save refuses to write over the main key. The tests use
 * both an in-memory store and an INI file store.
 */
#include "JsonTesting.h"
#include "SettingsFixtures.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/SandboxTestFlag.h"
#include "platform/IniKeyValueStore.h"
#include "platform/MemoryKeyValueStore.h"
#include "platform/testing/LogCapture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Key under which a normal copy keeps its document; the test copy uses the same key with
// ".sandbox" appended, as keyForCopy shows at the end.
const QString mainKey = QStringLiteral("dash.settings");
const QString sandboxKey = QStringLiteral("dash.settings.sandbox");

// Stores `document` as the settings of a normal copy and loads them.
DashSettings loadStored(const QByteArray& document, MemoryKeyValueStore& store)
{
    // false selects the normal copy's key, not the sandbox one.
    store.setData(mainKey, document);
    return DashSettings::load(store, false);
}

// Serialises the JSON and loads it from a fresh in-memory store, so no state from an earlier test
// can reach the result.
DashSettings loadStored(const Json& document)
{
    MemoryKeyValueStore store;
    return loadStored(dumpJson(document), store);
}

// The random id makes two pages with the same name still compare unequal.
WebSlide page(const char* name, bool enabled = true)
{
    return WebSlide { Uuid::random(), QString::fromLatin1(name), QStringLiteral("https://example.org"), enabled, 30 };
}

} // namespace

TEST(SettingsStoreTest, DefaultsRoundTripThroughTheUserDefaultsFile)
{
    // The first load must give the defaults, so this relies on the user's defaults file holding
    // nothing under the key yet.
    IniKeyValueStore store(IniKeyValueStore::userFilePath(QStringLiteral("Tessiro Korvel/defaults.ini")));
    EXPECT_EQ(DashSettings::load(store, false), DashSettings::defaults()); // nothing stored yet

    const DashSettings defaults = DashSettings::defaults();
    ASSERT_TRUE(defaults.save(store, false));
    EXPECT_EQ(store.data(mainKey), dumpJson(writeJson(defaults)));
    EXPECT_EQ(DashSettings::load(store, false), defaults);

    const DashSettings rich = richSettings();
    ASSERT_TRUE(rich.save(store, false));
    DashSettings expected = rich;
    expected.foldWebSlidesIntoDeck(); // every load folds the older pages in
    // A second store opened on the same path proves the document reached the file, not only the
    // first store object.
    IniKeyValueStore reopened(store.filePath());
    const DashSettings loaded = DashSettings::load(reopened, false);
    ASSERT_EQ(loaded.deck.size(), 3u);
    // The folded page lands at index 2 and keeps its own id on the card's web member.
    EXPECT_EQ(loaded.deck[2].web->id, rich.webSlides[0].id);
    expected.deck[2].id = loaded.deck[2].id; // the folded card's id is new
    EXPECT_EQ(loaded, expected);
}

TEST(SettingsStoreTest, EmptyStoredObjectGoesThroughEveryMigration)
{
    // An empty object has none of the fields any migration looks for, so each step falls back:
    // look and face are default-constructed and the deck is rebuilt from the default card list.
    const DashSettings loaded = loadStored(Json::object());
    EXPECT_EQ(loaded.look, CardLook());
    EXPECT_EQ(loaded.face, GlanceFace());
    ASSERT_EQ(loaded.deck.size(), 2u);
    // Made afresh from the default card list: photo cards, not the default deck.
    EXPECT_NE(loaded.deck[0].id, DeckCard::defaultDeck()[0].id);
    EXPECT_EQ(loaded.deck[0].style, GlanceStyle::photo);
    EXPECT_EQ(loaded.deck[0].face.slotList, std::vector<Complication> { Complication::today });
    EXPECT_EQ(loaded.deck[1].face.slotList, std::vector<Complication> { Complication::week });
    EXPECT_EQ(loaded.refreshMinutes, 30);
}

TEST(SettingsStoreTest, OlderDocumentLoadsWithItsMigrations)
{
    const WebSlide tides = page("Tides", false);
    // A document in the older shape: separate theme, image, layout and card fields, with web pages
    // kept outside the deck.
    Json older = Json::object();
    older["theme"] = "auto";
    older["imageSource"] = "folder";
    older["imagePlacement"] = "behind";
    older["layout"] = "allInOne";
    older["glanceCount"] = 2;
    older["glanceStyle"] = "grid";
    // A per-glance style override: glance2 is the second card, so deck[1] becomes wall while
    // deck[0] keeps the general grid style.
    older["glanceStyles"] = { { "glance2", "wall" } };
    older["cards"] = { "week", "todo" };
    older["weatherOnCards"] = false;
    older["webSlides"] = Json::array({ writeJson(tides) });
    older["refreshMinutes"] = 15;

    const DashSettings loaded = loadStored(older);
    EXPECT_EQ(loaded.look,
        (CardLook { Paper::cream, Paper::night, Ink::marigold, CardType::classic, CardSize::regular, Finish::none }));
    GlanceFace legacyFace;
    legacyFace.corner = Complication::none;
    legacyFace.slotList = { Complication::todo, Complication::week };
    EXPECT_EQ(loaded.face, legacyFace);
    // Three cards: two from glanceCount, then the folded page.
    ASSERT_EQ(loaded.deck.size(), 3u);
    EXPECT_EQ(loaded.deck[0].style, GlanceStyle::grid);
    EXPECT_EQ(loaded.deck[1].style, GlanceStyle::wall);
    EXPECT_EQ(loaded.deck[0].face, legacyFace); // all-in-one cards take the migrated face
    EXPECT_EQ(loaded.deck[2].style, GlanceStyle::web);
    EXPECT_EQ(loaded.deck[2].web, tides);
    // The page's switched-off state carries over to the card made for it.
    EXPECT_FALSE(loaded.deck[2].enabled);
    EXPECT_TRUE(loaded.webSlides.empty());
    EXPECT_EQ(loaded.refreshMinutes, 15);
    // privacy is not in the document; titles is what load gives it here.
    EXPECT_EQ(loaded.privacy, PrivacyMode::titles);
}

TEST(SettingsStoreTest, StoredLookFaceAndDeckAreKeptAsTheyAre)
{
    DashSettings stored = DashSettings::defaults();
    // Stored look, face and deck win over the older theme and cards fields, which disagree with
    // them here; migrations only fill in what is missing.
    stored.theme = CardTheme::night;
    stored.cards = { CardKind::news };
    // The nullopt second paper must come back as nullopt, not be replaced by a default.
    stored.look = CardLook { Paper::sage, std::nullopt, Ink::berry, CardType::rounded, CardSize::cozy, Finish::mat };
    stored.face.slotList.clear();
    stored.deck.clear();
    stored.webSlides = { page("A") };
    const DashSettings loaded = loadStored(writeJson(stored));
    EXPECT_EQ(loaded.look, stored.look);
    EXPECT_EQ(loaded.face, stored.face);
    ASSERT_EQ(loaded.deck.size(), 1u); // the empty deck stays empty but for the folded page
    EXPECT_EQ(loaded.deck[0].web, stored.webSlides[0]);
}

TEST(SettingsStoreTest, FoldingStopsAtTwelveCardsAndSkipsShownPages)
{
    const WebSlide a = page("A"), b = page("B"), c = page("C");
    DashSettings settings;
    // Eleven cards leave room for one more under the twelve-card cap, so only page a is folded in
    // and b and c are dropped.
    settings.deck.assign(11, DeckCard::fromStarter(DeckCard::Starter::today));
    settings.webSlides = { a, b, c };
    settings.foldWebSlidesIntoDeck();
    ASSERT_EQ(settings.deck.size(), 12u);
    EXPECT_EQ(settings.deck[11].web, a);
    EXPECT_TRUE(settings.deck[11].enabled);
    // A folded card gets an empty face and default options.
    EXPECT_EQ(settings.deck[11].face.corner, Complication::none);
    EXPECT_TRUE(settings.deck[11].face.slotList.empty());
    EXPECT_EQ(settings.deck[11].options, CardSetup());
    EXPECT_TRUE(settings.webSlides.empty());

    DashSettings shown;
    DeckCard card = DeckCard::fromStarter(DeckCard::Starter::web);
    card.web = a;
    // A page that a web card already shows is not added again, though webSlides is still emptied.
    shown.deck = { card };
    shown.webSlides = { a };
    shown.foldWebSlidesIntoDeck();
    EXPECT_EQ(shown.deck.size(), 1u);
    EXPECT_TRUE(shown.webSlides.empty());
}

TEST(SettingsStoreTest, UnreadableDocumentIsSetAsideAndDefaultsTakeOver)
{
    struct Row
    {
        const char* name;
        QByteArray stored;
    };
    // Each row fails decoding in a different way: a member of the wrong type, a screen id that is
    // no UUID, truncated JSON, a top-level array, a number too large for a double, and nesting too
    // deep to accept.
    Json badMember = writeJson(richSettings());
    badMember["newsCount"] = "six";
    Json badScreen = writeJson(richSettings());
    badScreen["screens"][0]["id"] = "Hall";
    QByteArray outOfRange = dumpJson(writeJson(richSettings()));
    // Inserted right after the opening brace; the key is unknown, yet its value still has to be
    // parsed, and 1e400 overflows a double.
    outOfRange.insert(1, R"("futureKey":1e400,)");
    const Row rows[] = {
        { "member of the wrong type", dumpJson(badMember) },
        { "one bad screen", dumpJson(badScreen) },
        { "not JSON", QByteArray(R"({"tvHost":"192.0.2.5",)") },
        { "not an object", QByteArray("[1,2]") },
        { "a number out of range under an unknown key", outOfRange },
        { "nested 100,000 deep",
            "{\"tvHost\":\"192.0.2.5\",\"futureKey\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + '}' },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A separate INI file for each row keeps one row's aside copy away from the next row.
        IniKeyValueStore store(IniKeyValueStore::userFilePath(QStringLiteral("Tessiro Korvel/%1.ini").arg(row.name)));
        ASSERT_TRUE(store.setData(mainKey, row.stored));
        LogCapture log;
        const DashSettings loaded = DashSettings::load(store, false);
        EXPECT_EQ(loaded, DashSettings::defaults());
        // The raw bytes are kept aside unchanged during load itself, before any save.
        EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable")), row.stored);
        ASSERT_EQ(log.problems().size(), 1);
        EXPECT_TRUE(log.problems()[0].startsWith(QStringLiteral("critical: ")));
        EXPECT_TRUE(log.problems()[0].contains(QStringLiteral("dash.settings.unreadable")));
        EXPECT_FALSE(log.problems()[0].contains(QStringLiteral("192.0.2.5"))); // no user data in the log

        // Start-up stores the defaults straight back; the user's document survives aside.
        ASSERT_TRUE(loaded.save(store, false));
        // Writing the defaults over the main key logs nothing more and leaves the aside copy
        // alone.
        EXPECT_EQ(store.data(mainKey), dumpJson(writeJson(loaded)));
        EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable")), row.stored);
        EXPECT_EQ(log.problems().size(), 1);
    }

    MemoryKeyValueStore wrongType;
    // A string value under the key, rather than bytes, also counts as unreadable and is kept aside
    // with its type.
    wrongType.setValue(mainKey, QStringLiteral("{}"));
    EXPECT_EQ(DashSettings::load(wrongType, false), DashSettings::defaults());
    EXPECT_EQ(wrongType.value(QStringLiteral("dash.settings.unreadable")), QVariant(QStringLiteral("{}")));
}

TEST(SettingsStoreTest, DeeplyNestedObjectIsRefusedBeforeItIsCopied)
{
    // Built in memory, as a caller with its own reader could hand it over.
    Json deep = Json::array();
    // One hundred thousand nested arrays, far past the 64-level limit; each level is moved in so
    // that building the tree does not copy it.
    for (int level = 0; level < 100000; ++level) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    Json object = Json::object();
    object["futureKey"] = std::move(deep);
    // Both forms refuse: the optional one returns empty, and the throwing one throws a JsonError
    // naming the depth limit.
    EXPECT_FALSE(DashSettings::decodeOverDefaults(object));
    try {
        DashSettings::decodeOverDefaultsOrThrow(object);
        ADD_FAILURE() << "decoded";
    } catch (const JsonError& error) {
        EXPECT_NE(std::string(error.what()).find("deeper than 64"), std::string::npos) << error.what();
    }
}

namespace {

// A store whose keys for unreadable documents refuse writes, as a full disk would refuse
// one write and take the next.
class RefusingAsideStore : public MemoryKeyValueStore
{
public:
    // Refuses any key containing "unreadable" while refusesAside is set; every other key goes to
    // the memory store.
    bool setValue(const QString& key, const QVariant& value) override
    {
        if (refusesAside && key.contains(QStringLiteral("unreadable")))
            return false;
        return MemoryKeyValueStore::setValue(key, value);
    }
    bool refusesAside = true;
};

} // namespace

TEST(SettingsStoreTest, UnreadableDocumentIsNotSavedOverUntilItIsKept)
{
    const QByteArray unreadable = R"({"tvHost":"192.0.2.5","newsCount":"six"})";
    RefusingAsideStore store;
    // Writes through the base class, skipping the override.
    store.MemoryKeyValueStore::setValue(mainKey, unreadable);
    LogCapture log;
    const DashSettings loaded = DashSettings::load(store, false);
    EXPECT_EQ(loaded, DashSettings::defaults());
    ASSERT_EQ(log.problems().size(), 1);
    EXPECT_TRUE(log.problems()[0].startsWith(QStringLiteral("critical: ")));

    // The aside copy failed during load, so save leaves the main key holding the user's document
    // and logs a second critical line.
    EXPECT_FALSE(loaded.save(store, false));
    EXPECT_EQ(store.data(mainKey), unreadable);
    ASSERT_EQ(log.problems().size(), 2);
    EXPECT_TRUE(log.problems()[1].startsWith(QStringLiteral("critical: ")));

    store.refusesAside = false;
    // With aside writes allowed, save first keeps the unreadable document aside, then writes the
    // defaults and logs where it is kept.
    EXPECT_TRUE(loaded.save(store, false));
    EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable")), unreadable);
    EXPECT_EQ(store.data(mainKey), dumpJson(writeJson(loaded)));
    EXPECT_EQ(log.problems().size(), 3); // where it is kept now

    // A second unreadable document is kept beside the first, never over it.
    const QByteArray another = R"({"screens":7})";
    store.setData(mainKey, another);
    EXPECT_EQ(DashSettings::load(store, false), DashSettings::defaults());
    EXPECT_TRUE(loaded.save(store, false));
    EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable")), unreadable);
    // The first aside key is taken, so the second document gets the ".2" suffix.
    EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable.2")), another);
    EXPECT_EQ(store.data(mainKey), dumpJson(writeJson(loaded)));
}

TEST(SettingsStoreTest, TestCopyKeepsItsOwnKeys)
{
    MemoryKeyValueStore store;
    DashSettings real = DashSettings::defaults();
    real.refreshMinutes = 60;
    ASSERT_TRUE(real.save(store, false));

    EXPECT_EQ(DashSettings::load(store, true), DashSettings::defaults()); // never reads "dash.settings"
    DashSettings sandbox = DashSettings::defaults();
    sandbox.refreshMinutes = 5;
    // true writes under the sandbox key, so the normal copy's 60 minutes stays as it is.
    ASSERT_TRUE(sandbox.save(store, true));
    EXPECT_EQ(DashSettings::load(store, true).refreshMinutes, 5);
    EXPECT_EQ(DashSettings::load(store, false).refreshMinutes, 60);
    EXPECT_EQ(store.data(mainKey), dumpJson(writeJson(real)));

    store.setData(sandboxKey, QByteArray("nonsense"));
    LogCapture log;
    DashSettings::load(store, true);
    // The sandbox copy's unreadable document goes under the sandbox form of the aside key, never
    // under the normal one.
    EXPECT_EQ(store.data(QStringLiteral("dash.settings.unreadable.sandbox")), QByteArray("nonsense"));
    EXPECT_FALSE(store.value(QStringLiteral("dash.settings.unreadable")).has_value());

    EXPECT_FALSE(readSandboxTestFlag(store));
    store.setBool(QString::fromLatin1(sandboxTestKey), true);
    EXPECT_TRUE(readSandboxTestFlag(store));
    // keyForCopy appends ".sandbox" only for the test copy.
    EXPECT_EQ(keyForCopy(QStringLiteral("homekit.port"), true), QStringLiteral("homekit.port.sandbox"));
    EXPECT_EQ(keyForCopy(QStringLiteral("homekit.port"), false), QStringLiteral("homekit.port"));
}

TEST(SettingsStoreTest, FailedSavesAreLoggedAndKeepTheStoredDocument)
{
    MemoryKeyValueStore store;
    const DashSettings good = DashSettings::defaults();
    ASSERT_TRUE(good.save(store, false));
    const auto before = store.data(mainKey);

    DashSettings badVeil = good;
    badVeil.glanceVeil = qInf(); // set around the checked setter
    DashSettings badPlace = good;
    badPlace.place = WeatherPlace { QStringLiteral("Nowhere"), QString(), qQNaN(), 0 };
    // A non-finite value makes save fail before anything is written: one Korvel log line says so,
    // and the stored document stays as before.
    for (const DashSettings& bad : { badVeil, badPlace }) {
        LogCapture log;
        EXPECT_FALSE(bad.save(store, false));
        ASSERT_EQ(log.lines("Korvel").size(), 1);
        EXPECT_TRUE(log.lines("Korvel")[0].contains(QStringLiteral("not finite")));
        EXPECT_EQ(store.data(mainKey), before);
    }

    // A store that refuses writes makes save fail with one log line too.
    store.setRefusesWrites(true);
    LogCapture log;
    EXPECT_FALSE(good.save(store, false));
    EXPECT_EQ(log.lines("Korvel").size(), 1);
}

TEST(SettingsStoreTest, DecodeOverDefaultsRequiresEverythingPresentToBeValid)
{
    // Only the key that is present is checked and applied; every other member comes from the
    // defaults.
    EXPECT_EQ(DashSettings::decodeOverDefaults(json(R"({"refreshMinutes":15})"))->refreshMinutes, 15);
    EXPECT_FALSE(DashSettings::decodeOverDefaults(json(R"({"refreshMinutes":"15"})")));
    // null for a member counts as an error, not as an absent key.
    EXPECT_FALSE(DashSettings::decodeOverDefaults(json(R"({"screens":null})")));
    EXPECT_FALSE(DashSettings::decodeOverDefaults(json("[]")));
    const auto withMac = DashSettings::decodeOverDefaults(json(R"({"tvMac":"AA"})"));
    EXPECT_EQ(withMac->tvMac, QStringLiteral("AA"));
    // The defaults hold no place, so an empty object leaves it empty.
    EXPECT_FALSE(DashSettings::decodeOverDefaults(json("{}"))->place);
}

TEST(SettingsStoreTest, AllWebPagesInUseInOrder)
{
    const WebSlide a = page("A"), b = page("B");
    DashSettings settings;
    DeckCard showsA = DeckCard::fromStarter(DeckCard::Starter::web);
    showsA.web = a;
    DeckCard off = showsA;
    off.enabled = false;
    off.web = b;
    DeckCard notWeb = DeckCard::fromStarter(DeckCard::Starter::today);
    notWeb.web = b; // a page on a card of another style is not in use
    settings.deck = { showsA, notWeb };
    settings.webSlides = { a, b };
    Channel::Dashboard own;
    own.deck = std::vector<DeckCard> { showsA };
    settings.channels = { Channel { Uuid::random(), QStringLiteral("Own"), Channel::Kind::dashboard(own), {}, {} },
        Channel { Uuid::random(), QStringLiteral("Plain"), Channel::Kind::dashboard(), {}, {} } };
    // Expected order: the deck's web cards, then webSlides in their order, then each channel's own
    // deck; a channel without its own deck adds nothing, and duplicates are kept, giving a, a, b,
    // a.
    const auto pages = settings.allWebSlides();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], a);
    EXPECT_EQ(pages[1], a);
    EXPECT_EQ(pages[2], b);
    EXPECT_EQ(pages[3], a);

    settings.deck.push_back(off);
    // The switched-off card, appended to the deck, puts b second, right after showsA and ahead of
    // the webSlides.
    EXPECT_EQ(settings.allWebSlides()[1], b); // switched-off cards count
}
