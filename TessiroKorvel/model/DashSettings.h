#pragma once

#include "TessiroKorvel/model/AppleTVPace.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardLook.h"
#include "TessiroKorvel/model/CardSetup.h"
#include "TessiroKorvel/model/CardTheme.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/Countdown.h"
#include "TessiroKorvel/model/DashLayout.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/GlanceFace.h"
#include "TessiroKorvel/model/GlanceStyle.h"
#include "TessiroKorvel/model/ICSSubscription.h"
#include "TessiroKorvel/model/ImagePlacement.h"
#include "TessiroKorvel/model/ImageSourceKind.h"
#include "TessiroKorvel/model/ImmichChoice.h"
#include "TessiroKorvel/model/NamedLook.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/model/PrivacyMode.h"
#include "TessiroKorvel/model/Screen.h"
#include "TessiroKorvel/model/SlideshowChoice.h"
#include "TessiroKorvel/model/TempUnit.h"
#include "TessiroKorvel/model/TodoPerson.h"
#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/model/WebSlide.h"
#include "platform/JsonCodec.h"
#include "platform/KeyValueStore.h"
#include "platform/LocalCalendar.h"

#include <QByteArray>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korvel {

// The whole persisted configuration. Every field has a default; `defaults()`
// gives the default value. Kept in the user defaults as one JSON document.
struct DashSettings
{
    // Older single-TV setup; turned into screens by migrateToScreens.
    QString tvHost;
    QString tvName;
    std::optional<QString> tvMac;
    bool showNewCard = true;
    bool sendToFrame = true;
    bool appleTVEnabled = false;
    QString appleTVName;
    QString appleTVID;
    QString appleTVDevice;
    bool appleTVShowNew = true;
    AppleTVPace appleTVPace = AppleTVPace::automatic;
    // Sources.
    std::vector<QString> calendarIDs;
    std::vector<QString> busyCalendarIDs;
    std::vector<ICSSubscription> subscriptions;
    std::vector<Countdown> countdowns;
    std::vector<QString> todoListIDs;
    bool showAssignees = true;
    std::vector<TodoPerson> people;
    // Screens and what they show.
    std::vector<Channel> channels;
    std::vector<Screen> screens;
    bool wakeAndSleep = true;
    std::vector<NewsFeed> newsFeeds;
    int newsCount = 6;
    std::vector<WebSlide> webSlides; // older pages, folded into the deck at every load
    std::optional<WeatherPlace> place; // set through setPlace
    TempUnit tempUnit = TempUnit::celsius; // defaults() takes it from the locale
    bool weatherOnCards = true;
    ImageSourceKind imageSource = ImageSourceKind::none;
    std::optional<QString> imageFolder;
    std::optional<QByteArray> imageFolderBookmark;
    std::optional<QString> photosAlbumID;
    std::optional<QString> photosAlbumName;
    ImagePlacement imagePlacement = ImagePlacement::behind;
    std::optional<QString> immichServer;
    std::optional<QString> immichAccount;
    bool immichAll = false;
    bool immichFavorites = false;
    std::vector<ImmichChoice> immichAlbums;
    std::vector<ImmichChoice> immichPeople;
    std::vector<QString> immichPhotoIDs;
    bool immichLandscape = true;
    // Cards.
    std::vector<CardKind> cards { CardKind::today, CardKind::week };
    DashLayout layout = DashLayout::separate;
    int glanceCount = 3;
    double glanceVeil = 0.62; // set through setGlanceVeil
    GlanceStyle glanceStyle = GlanceStyle::frosted;
    std::map<QString, GlanceStyle> glanceStyles; // by card-kind name
    // Timing.
    int refreshMinutes = 30;
    SlideshowChoice slideshow = SlideshowChoice::automatic;
    bool slideshowShuffle = false;
    bool autoPush = true;
    bool quietHours = true;
    int quietStart = 23;
    int quietEnd = 6;
    PrivacyMode privacy = PrivacyMode::titles;
    // Looks.
    CardTheme theme = CardTheme::paper;
    CardLook look;
    std::map<QString, CardSetup> cardSetups; // by card-kind name
    std::vector<NamedLook> swatchBook;
    std::vector<DeckCard> deck = DeckCard::defaultDeck();
    GlanceFace face;
    std::map<QString, GlanceFace> glanceFaces; // by card-kind name

    // The default value; the temperature unit follows the locale's measurement system.
    static DashSettings defaults();
    static DashSettings defaults(const LocalCalendar& calendar);
    // Only the US measurement system reads temperatures in Fahrenheit.
    static TempUnit defaultTempUnit(LocalCalendar::Measurement system);

    // Checked setters for the two numbers that would otherwise make every later save
    // fail: they refuse a value that is not finite (a veil outside 0 to 1, too).
    static bool isValidVeil(double veil);
    bool setGlanceVeil(double veil);
    bool setPlace(std::optional<WeatherPlace> newPlace);

    bool operator==(const DashSettings&) const = default;

    // Strict: every member but the eight optional ones must be there and readable.
    static DashSettings fromJson(const Json& json, const JsonPath& path);
    // Fails (JsonError) only on a number that is not finite.
    Json toJson() const;

    // --- Store and migrations ---

    static constexpr const char* settingsKey = "dash.settings";
    static constexpr const char* sandboxSettingsKey = "dash.settings.sandbox";
    static constexpr const char* unreadableKey = "dash.settings.unreadable";
    static constexpr const char* sandboxUnreadableKey = "dash.settings.unreadable.sandbox";
    static QString storeKey(bool testCopy);
    static QString unreadableStoreKey(bool testCopy);

    // Loads the document of this copy over the defaults and brings it up to date.
    // Never fails: an unreadable document is kept aside under the unreadable key (or,
    // when that holds an earlier one, under the next numbered key: ".2", ".3"…),
    // logged as an error, and the defaults are given.
    static DashSettings load(KeyValueStore& store, bool testCopy);
    // Writes the document under the key of this copy; false (and a log line) when
    // it cannot be encoded or stored, and the stored document stays as it was. An
    // unreadable document under the key is not written over until it is kept aside.
    bool save(KeyValueStore& store, bool testCopy) const;
    // The given object laid over the encoded defaults, then read; none when unreadable.
    static std::optional<DashSettings> decodeOverDefaults(const Json& object);
    // The same, giving the reason it could not be read.
    static DashSettings decodeOverDefaultsOrThrow(const Json& object);
    // The pages of the older `webSlides` become web cards of the deck.
    void foldWebSlidesIntoDeck();
    // Every web page in use: the deck's, the older list's, the channels' decks'.
    std::vector<WebSlide> allWebSlides() const;

    // --- Screens and channels ---

    // Makes screens and channels from the older single-TV fields while there are none.
    void migrateToScreens();
    std::optional<Channel> channelWithID(const std::optional<QUuid>& id) const;
    std::optional<Screen> firstFrameScreen() const;
    std::vector<Screen> frameScreens() const;
    std::vector<Screen> appleTVScreens() const;

    // --- Queries ---

    std::vector<CardKind> activeCardKinds() const;
    std::optional<int> slideshowMinutes() const;
    std::optional<int> appleTVPaceMinutes() const;
    bool isQuiet(Moment moment, const LocalCalendar& calendar) const;
    bool anyFrameScreenOn() const;
    bool anyAppleTVScreenOn() const;
    std::optional<WebSlide> webSlideForKind(CardKind kind) const;
    std::vector<std::pair<CardKind, DeckCard>> deckByKind() const;
    CardSetup setupForKind(CardKind kind) const;

    // --- The deck behind the card kinds ---

    std::optional<DeckCard> deckCardForKind(CardKind kind) const;
    GlanceStyle styleForGlanceKind(CardKind kind) const;
    GlanceFace faceForGlanceKind(CardKind kind) const;
    std::vector<GlanceFace> facesForCards(const std::optional<std::vector<CardKind>>& kinds = std::nullopt) const;
    // The deck that stands for the layout before decks.
    std::vector<DeckCard> deckFromLegacyCards() const;
};

} // namespace korvel
