/*
 * Builds the default settings, checks values given to the veil and place setters, and converts the
 * whole configuration to and from one JSON object. defaults() starts from the member initializers
 * and replaces only the temperature unit, which it takes from the calendar's measurement system.
 * fromJson reads every member by key through JsonReader: the eight optional members are read with
 * optional and all others with required. toJson writes them back under the same keys with
 * JsonWriter, using addOptional for those eight. The two key lists must stay in step, because a
 * required key that toJson never writes cannot be read back from a document this code wrote.
 */
#include "TessiroKorvel/model/DashSettings.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <cmath>

namespace korvel {

DashSettings DashSettings::defaults()
{
    // Hands over a default-constructed LocalCalendar, so the unit follows whatever measurement
    // system that calendar reports.
    return defaults(LocalCalendar());
}

DashSettings DashSettings::defaults(const LocalCalendar& calendar)
{
    // Every member keeps its in-class initializer except tempUnit. For example, a calendar
    // reporting the us system gives fahrenheit, where the struct's own default is celsius.
    DashSettings settings;
    settings.tempUnit = defaultTempUnit(calendar.measurementSystem());
    return settings;
}

TempUnit DashSettings::defaultTempUnit(LocalCalendar::Measurement system)
{
    switch (system) {
    case LocalCalendar::Measurement::us:
        return TempUnit::fahrenheit;
    case LocalCalendar::Measurement::uk: // metric temperatures, as in the UK
    case LocalCalendar::Measurement::metric:
        return TempUnit::celsius;
    }
    // Reached only by a value outside the three named cases, which then reads in Celsius like the
    // metric systems.
    return TempUnit::celsius;
}

bool DashSettings::isValidVeil(double veil)
{
    // The bounds are inclusive, so both 0 and 1 pass. NaN fails these checks and is refused.
    return std::isfinite(veil) && veil >= 0 && veil <= 1;
}

bool DashSettings::setGlanceVeil(double veil)
{
    // On refusal glanceVeil keeps its previous value, and the caller learns of the refusal only
    // from the false result.
    if (!isValidVeil(veil))
        return false;
    glanceVeil = veil;
    return true;
}

bool DashSettings::setPlace(std::optional<WeatherPlace> newPlace)
{
    // An empty optional clears the place and is always accepted. A place is refused only when its
    // coordinates are not finite, and the previous place then stays.
    if (newPlace && !newPlace->hasFiniteCoordinates())
        return false;
    place = std::move(newPlace);
    return true;
}

DashSettings DashSettings::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader r(json, path);
    // Starts from a default-constructed value, but every member is overwritten below, tempUnit
    // included. So the locale-based unit from defaults() plays no part in a decoded document.
    DashSettings s;
    s.tvHost = r.required<QString>("tvHost");
    s.tvName = r.required<QString>("tvName");
    // Read with optional rather than required, matching the addOptional write of the same key in
    // toJson.
    s.tvMac = r.optional<QString>("tvMac");
    s.showNewCard = r.required<bool>("showNewCard");
    s.sendToFrame = r.required<bool>("sendToFrame");
    s.appleTVEnabled = r.required<bool>("appleTVEnabled");
    s.appleTVName = r.required<QString>("appleTVName");
    s.appleTVID = r.required<QString>("appleTVID");
    s.appleTVDevice = r.required<QString>("appleTVDevice");
    s.appleTVShowNew = r.required<bool>("appleTVShowNew");
    s.appleTVPace = r.required<AppleTVPace>("appleTVPace");
    s.calendarIDs = r.required<std::vector<QString>>("calendarIDs");
    s.busyCalendarIDs = r.required<std::vector<QString>>("busyCalendarIDs");
    s.subscriptions = r.required<std::vector<ICSSubscription>>("subscriptions");
    s.countdowns = r.required<std::vector<Countdown>>("countdowns");
    s.todoListIDs = r.required<std::vector<QString>>("todoListIDs");
    s.showAssignees = r.required<bool>("showAssignees");
    s.people = r.required<std::vector<TodoPerson>>("people");
    s.channels = r.required<std::vector<Channel>>("channels");
    s.screens = r.required<std::vector<Screen>>("screens");
    s.wakeAndSleep = r.required<bool>("wakeAndSleep");
    s.newsFeeds = r.required<std::vector<NewsFeed>>("newsFeeds");
    s.newsCount = r.required<int>("newsCount");
    s.webSlides = r.required<std::vector<WebSlide>>("webSlides");
    s.place = r.optional<WeatherPlace>("place");
    s.tempUnit = r.required<TempUnit>("tempUnit");
    s.weatherOnCards = r.required<bool>("weatherOnCards");
    s.imageSource = r.required<ImageSourceKind>("imageSource");
    s.imageFolder = r.optional<QString>("imageFolder");
    s.imageFolderBookmark = r.optional<QByteArray>("imageFolderBookmark");
    s.photosAlbumID = r.optional<QString>("photosAlbumID");
    s.photosAlbumName = r.optional<QString>("photosAlbumName");
    s.imagePlacement = r.required<ImagePlacement>("imagePlacement");
    s.immichServer = r.optional<QString>("immichServer");
    s.immichAccount = r.optional<QString>("immichAccount");
    s.immichAll = r.required<bool>("immichAll");
    s.immichFavorites = r.required<bool>("immichFavorites");
    s.immichAlbums = r.required<std::vector<ImmichChoice>>("immichAlbums");
    s.immichPeople = r.required<std::vector<ImmichChoice>>("immichPeople");
    s.immichPhotoIDs = r.required<std::vector<QString>>("immichPhotoIDs");
    s.immichLandscape = r.required<bool>("immichLandscape");
    // cards and layout are the fields from before decks. deckFromLegacyCards reads them to rebuild
    // a deck.
    s.cards = r.required<std::vector<CardKind>>("cards");
    s.layout = r.required<DashLayout>("layout");
    s.glanceCount = r.required<int>("glanceCount");
    s.glanceVeil = r.required<double>("glanceVeil");
    s.glanceStyle = r.required<GlanceStyle>("glanceStyle");
    // This map and the other per-kind maps are keyed by CardKind::rawValueString();
    // fromLegacyGlance and setupForKind look them up that way.
    s.glanceStyles = r.required<std::map<QString, GlanceStyle>>("glanceStyles");
    s.refreshMinutes = r.required<int>("refreshMinutes");
    s.slideshow = r.required<SlideshowChoice>("slideshow");
    s.slideshowShuffle = r.required<bool>("slideshowShuffle");
    s.autoPush = r.required<bool>("autoPush");
    s.quietHours = r.required<bool>("quietHours");
    s.quietStart = r.required<int>("quietStart");
    s.quietEnd = r.required<int>("quietEnd");
    s.privacy = r.required<PrivacyMode>("privacy");
    s.theme = r.required<CardTheme>("theme");
    s.look = r.required<CardLook>("look");
    s.cardSetups = r.required<std::map<QString, CardSetup>>("cardSetups");
    s.swatchBook = r.required<std::vector<NamedLook>>("swatchBook");
    // The deck's order matters: the queries treat entry n (counting from 1) as glance kind n.
    s.deck = r.required<std::vector<DeckCard>>("deck");
    s.face = r.required<GlanceFace>("face");
    s.glanceFaces = r.required<std::map<QString, GlanceFace>>("glanceFaces");
    return s;
}

Json DashSettings::toJson() const
{
    // Key strings here must match the ones fromJson reads exactly. A misspelt key would produce a
    // document that the strict reader can no longer load.
    return JsonWriter()
        .add("tvHost", tvHost)
        .add("tvName", tvName)
        .addOptional("tvMac", tvMac)
        .add("showNewCard", showNewCard)
        .add("sendToFrame", sendToFrame)
        .add("appleTVEnabled", appleTVEnabled)
        .add("appleTVName", appleTVName)
        .add("appleTVID", appleTVID)
        .add("appleTVDevice", appleTVDevice)
        .add("appleTVShowNew", appleTVShowNew)
        .add("appleTVPace", appleTVPace)
        .add("calendarIDs", calendarIDs)
        .add("busyCalendarIDs", busyCalendarIDs)
        .add("subscriptions", subscriptions)
        .add("countdowns", countdowns)
        .add("todoListIDs", todoListIDs)
        .add("showAssignees", showAssignees)
        .add("people", people)
        .add("channels", channels)
        .add("screens", screens)
        .add("wakeAndSleep", wakeAndSleep)
        .add("newsFeeds", newsFeeds)
        .add("newsCount", newsCount)
        .add("webSlides", webSlides)
        .addOptional("place", place)
        .add("tempUnit", tempUnit)
        .add("weatherOnCards", weatherOnCards)
        .add("imageSource", imageSource)
        .addOptional("imageFolder", imageFolder)
        .addOptional("imageFolderBookmark", imageFolderBookmark)
        .addOptional("photosAlbumID", photosAlbumID)
        .addOptional("photosAlbumName", photosAlbumName)
        .add("imagePlacement", imagePlacement)
        .addOptional("immichServer", immichServer)
        .addOptional("immichAccount", immichAccount)
        .add("immichAll", immichAll)
        .add("immichFavorites", immichFavorites)
        .add("immichAlbums", immichAlbums)
        .add("immichPeople", immichPeople)
        .add("immichPhotoIDs", immichPhotoIDs)
        .add("immichLandscape", immichLandscape)
        .add("cards", cards)
        .add("layout", layout)
        .add("glanceCount", glanceCount)
        .add("glanceVeil", glanceVeil)
        .add("glanceStyle", glanceStyle)
        .add("glanceStyles", glanceStyles)
        .add("refreshMinutes", refreshMinutes)
        .add("slideshow", slideshow)
        .add("slideshowShuffle", slideshowShuffle)
        .add("autoPush", autoPush)
        .add("quietHours", quietHours)
        .add("quietStart", quietStart)
        .add("quietEnd", quietEnd)
        .add("privacy", privacy)
        .add("theme", theme)
        .add("look", look)
        .add("cardSetups", cardSetups)
        .add("swatchBook", swatchBook)
        .add("deck", deck)
        .add("face", face)
        .add("glanceFaces", glanceFaces)
        .take();
}

} // namespace korvel
