#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/SandboxTestFlag.h"

#include "TessiroKorvel/model/KorvelLog.h"

namespace korvel {
namespace {

CardLook lookFromTheme(const DashSettings& settings)
{
    CardLook look;
    switch (settings.theme.value()) {
    case CardTheme::paper:
        look.paper = Paper::cream;
        break;
    case CardTheme::night:
        look.paper = Paper::night;
        break;
    case CardTheme::automatic:
        look.paper = Paper::cream;
        look.evening = Paper::night;
        break;
    }
    const bool pictureBehind
        = settings.imagePlacement == ImagePlacement::behind && settings.imageSource != ImageSourceKind::none;
    look.ink = pictureBehind ? Ink::marigold : Ink::coral;
    return look;
}

// Where an unreadable document was kept (or now is): the first unreadable key that
// holds it or is free, so a copy kept earlier is never replaced by a later one.
struct KeptAside
{
    QString key;
    bool justNow = false;
};

std::optional<KeptAside> keepAside(KeyValueStore& store, bool testCopy, const QVariant& stored)
{
    constexpr int maxKeptDocuments = 100;
    for (int n = 1; n <= maxKeptDocuments; ++n) {
        const QString key = n == 1
            ? DashSettings::unreadableStoreKey(testCopy)
            : keyForCopy(
                QString::fromLatin1(DashSettings::unreadableKey) + QLatin1Char('.') + QString::number(n), testCopy);
        const auto kept = store.value(key);
        if (kept && *kept == stored)
            return KeptAside { key, false };
        if (!kept)
            return store.setValue(key, stored) ? std::optional(KeptAside { key, true }) : std::nullopt;
    }
    return std::nullopt;
}

// The stored document could not be used. Before the defaults take over (and the
// first save writes over the key), the document is kept under a key of its own so
// the user's configuration can still be recovered.
void setAside(KeyValueStore& store, bool testCopy, const QVariant& stored, const std::string& reason)
{
    const auto kept = keepAside(store, testCopy, stored);
    qCCritical(lcKorvel).noquote()
        << QStringLiteral("The settings under \"%1\" could not be read (%2); %3 The defaults are used.")
               .arg(DashSettings::storeKey(testCopy), QString::fromStdString(reason),
                   kept ? QStringLiteral("they are kept under \"%1\".").arg(kept->key)
                        : QStringLiteral("keeping them aside failed too, so they are not saved over until they are "
                                         "kept."));
}

bool isReadable(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return false;
    try {
        DashSettings::decodeOverDefaultsOrThrow(parseJson(stored.toByteArray()));
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

} // namespace

QString DashSettings::storeKey(bool testCopy)
{
    return QString::fromLatin1(testCopy ? sandboxSettingsKey : settingsKey);
}

QString DashSettings::unreadableStoreKey(bool testCopy)
{
    return keyForCopy(QString::fromLatin1(unreadableKey), testCopy);
}

DashSettings DashSettings::decodeOverDefaultsOrThrow(const Json& object)
{
    if (!object.is_object())
        throw JsonError::typeMismatch(JsonPath(), "an object");
    // Copying a member recurses once per level of nesting.
    checkJsonDepth(object);
    Json merged = defaults().toJson();
    for (auto it = object.begin(); it != object.end(); ++it)
        merged[it.key()] = it.value();
    return fromJson(merged, JsonPath());
}

std::optional<DashSettings> DashSettings::decodeOverDefaults(const Json& object)
{
    try {
        return decodeOverDefaultsOrThrow(object);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

DashSettings DashSettings::load(KeyValueStore& store, bool testCopy)
{
    const auto stored = store.value(storeKey(testCopy));
    if (!stored)
        return defaults();
    if (stored->typeId() != QMetaType::QByteArray) {
        setAside(store, testCopy, *stored, "the value is not byte data");
        return defaults();
    }

    Json object;
    DashSettings settings;
    try {
        object = parseJson(stored->toByteArray());
        settings = decodeOverDefaultsOrThrow(object);
    } catch (const JsonError& error) {
        setAside(store, testCopy, *stored, error.what());
        return defaults();
    }

    if (!object.contains("look"))
        settings.look = lookFromTheme(settings);
    if (!object.contains("face"))
        settings.face = GlanceFace::fromLegacyCards(settings.cards, settings.weatherOnCards);
    if (!object.contains("deck"))
        settings.deck = settings.deckFromLegacyCards();
    settings.foldWebSlidesIntoDeck();
    return settings;
}

bool DashSettings::save(KeyValueStore& store, bool testCopy) const
{
    QByteArray document;
    try {
        document = dumpJson(toJson());
    } catch (const JsonError& error) {
        qCWarning(lcKorvel).noquote() << QStringLiteral(
            "The settings could not be saved: %1 The stored settings stay as they were.")
                                             .arg(QString::fromStdString(error.what()));
        return false;
    }
    // An unreadable document under the key stays the user's configuration until it is
    // kept aside; when keeping it failed at the load (a full disk), it is tried again here.
    const auto stored = store.value(storeKey(testCopy));
    if (stored && *stored != QVariant(document) && !isReadable(*stored)) {
        const auto kept = keepAside(store, testCopy, *stored);
        if (!kept) {
            qCCritical(lcKorvel).noquote()
                << QStringLiteral("The settings could not be saved: the unreadable settings under \"%1\" could not "
                                  "be kept aside, and are not written over.")
                       .arg(storeKey(testCopy));
            return false;
        }
        if (kept->justNow)
            qCCritical(lcKorvel).noquote()
                << QStringLiteral("The unreadable settings under \"%1\" are now kept under \"%2\".")
                       .arg(storeKey(testCopy), kept->key);
    }
    if (!store.setData(storeKey(testCopy), document)) {
        qCWarning(lcKorvel).noquote() << QStringLiteral(
            "The settings could not be saved: writing \"%1\" to the user defaults failed.")
                                             .arg(storeKey(testCopy));
        return false;
    }
    return true;
}

void DashSettings::foldWebSlidesIntoDeck()
{
    if (webSlides.empty())
        return;
    for (const WebSlide& page : webSlides) {
        if (deck.size() > 11)
            continue;
        const bool shown = std::any_of(
            deck.begin(), deck.end(), [&](const DeckCard& card) { return card.web && card.web->id == page.id; });
        if (shown)
            continue;
        DeckCard card;
        card.style = GlanceStyle::web;
        card.face.corner = Complication::none;
        card.face.slotList.clear();
        card.face.footLeft = Complication::none;
        card.face.footRight = Complication::none;
        card.enabled = page.enabled;
        card.web = page;
        deck.push_back(std::move(card));
    }
    webSlides.clear();
}

std::vector<WebSlide> DashSettings::allWebSlides() const
{
    std::vector<WebSlide> pages;
    const auto addDeck = [&](const std::vector<DeckCard>& cards) {
        for (const DeckCard& card : cards) {
            if (card.style == GlanceStyle::web && card.web)
                pages.push_back(*card.web);
        }
    };
    addDeck(deck);
    pages.insert(pages.end(), webSlides.begin(), webSlides.end());
    for (const Channel& channel : channels) {
        if (const Channel::Dashboard* setup = channel.kind.dashboardSetup(); setup && setup->deck)
            addDeck(*setup->deck);
    }
    return pages;
}

} // namespace korvel
