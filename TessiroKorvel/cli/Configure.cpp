/*
 * Turns valued command-line options into new settings. applyOptions copies the model's settings
 * and applies the options in a fixed order, parsing values with the grammar functions, which can
 * throw OptionRejected. configure catches that rejection as a message. It then resolves "--city"
 * through the environment's look-up, and stores the result in the model only after every step has
 * succeeded. It gives nullopt on success or the message explaining what was rejected.
 */
#include "TessiroKorvel/cli/Configure.h"

#include "TessiroKorvel/cli/OptionGrammars.h"
#include "platform/Uuid.h"

namespace korvel::CLI {

namespace {

// Every step of the table in order, up to the place look-up; throws OptionRejected.
DashSettings applyOptions(
    const std::map<QString, QString>& opts, const DashSettings& old, const LocalCalendar& calendar)
{
    // Looks an option up by its Latin-1 word; nullopt when the option was not given.
    const auto option = [&](const char* word) -> std::optional<QString> {
        const auto it = opts.find(QString::fromLatin1(word));
        return it == opts.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    // Starts from the old settings, so any option not given keeps its value.
    DashSettings s = old;

    // The host goes to the first screen that has a Frame reference; with no such screen it goes to
    // the separate tvHost.
    if (const auto host = option("--host")) {
        auto frame = std::find_if(
            s.screens.begin(), s.screens.end(), [](const Screen& screen) { return screen.kind.frameRef() != nullptr; });
        if (frame != s.screens.end()) {
            FrameRef ref = *frame->kind.frameRef();
            ref.host = *host;
            frame->kind = Screen::Kind::frame(ref);
        } else {
            s.tvHost = *host;
        }
    }
    if (const auto text = option("--cards")) {
        s.cards = cardList(*text);
        // The face is rebuilt from the new card list and the old weather setting.
        s.face = GlanceFace::fromLegacyCards(s.cards, old.weatherOnCards);
    }
    if (const auto text = option("--layout"))
        s.layout = layoutWord(*text);
    // When picturesNumber yields nothing, glanceCount stays unchanged, with no rejection from this
    // step.
    if (const auto text = option("--pictures"))
        if (const auto count = picturesNumber(*text))
            s.glanceCount = *count;
    if (const auto text = option("--styles"))
        s.glanceStyles = stylesByPosition(*text);
    if (const auto text = option("--veil"))
        if (const auto veil = veilNumber(*text))
            s.setGlanceVeil(*veil);
    if (const auto text = option("--countdown"))
        s.countdowns = countdownList(*text, calendar);
    if (const auto text = option("--people"))
        s.people = peopleList(*text, old.people);
    if (const auto text = option("--news"))
        s.newsFeeds = newsList(*text);
    if (const auto text = option("--style"))
        s.glanceStyle = styleWord(*text);
    if (const auto text = option("--web"))
        s.deck = webList(*text, old.deck);
    if (const auto text = option("--refresh"))
        if (const auto minutes = refreshMinutes(*text))
            s.refreshMinutes = *minutes;
    if (const auto text = option("--auto"))
        s.autoPush = onSwitch(*text);
    if (const auto text = option("--privacy"))
        s.privacy = privacyWord(*text);
    // The theme replaces the whole look before paper, after-dark, ink, type, size and finish are
    // applied, so "--theme X --paper Y" keeps Y.
    if (const auto text = option("--theme")) {
        s.theme = themeWord(*text);
        s.look = themeLook(s.theme);
    }
    if (const auto text = option("--paper"))
        s.look.paper = paperWord(*text);
    if (const auto text = option("--after-dark"))
        s.look.evening = afterDarkWord(*text);
    if (const auto text = option("--ink"))
        s.look.ink = inkWord(*text);
    if (const auto text = option("--type"))
        s.look.type = typeWord(*text);
    if (const auto text = option("--size"))
        s.look.size = sizeWord(*text);
    if (const auto text = option("--finish"))
        s.look.finish = finishWord(*text);
    if (const auto text = option("--face"))
        s.face = faceText(*text);
    if (const auto text = option("--faces"))
        s.glanceFaces = facesByNumber(*text);
    // Kept as a value because it is used twice: for the card setups now, and for the deck looks
    // once the deck is final.
    const std::optional<QString> own = option("--own");
    if (own)
        for (const auto& [kind, setup] : ownLooks(*own, s))
            s.cardSetups[kind.rawValueString()] = setup;
    if (const auto text = option("--images"))
        s.imagePlacement = imagesWord(*text);
    if (const auto text = option("--folder")) {
        s.imageSource = ImageSourceKind::folder;
        s.imageFolder = folderPath(*text);
        s.imageFolderBookmark = std::nullopt;
    }
    if (const auto text = option("--immich")) {
        s.immichServer = immichServer(*text);
        s.imageSource = ImageSourceKind::immich;
    }
    if (const auto text = option("--immich-from")) {
        ImmichChoices choices = immichFrom(*text);
        s.immichAll = choices.all;
        s.immichFavorites = choices.favorites;
        s.immichAlbums = std::move(choices.albums);
        s.immichPeople = std::move(choices.people);
        s.immichPhotoIDs = std::move(choices.photoIDs);
    }
    if (const auto text = option("--immich-landscape"))
        s.immichLandscape = offSwitch(*text);

    // "--deck" wins. Otherwise any legacy option rebuilds the deck from the legacy cards. That
    // rebuild also replaces a deck set by "--web" above, so "--web X --cards Y" ends with the
    // legacy-built deck.
    if (const auto text = option("--deck")) {
        s.deck = deckList(*text);
    } else {
        for (const char* legacy :
            { "--cards", "--layout", "--style", "--styles", "--pictures", "--face", "--faces", "--images", "--own" }) {
            if (option(legacy)) {
                s.deck = s.deckFromLegacyCards();
                break;
            }
        }
    }
    // Copies each custom look onto the deck card at the same position. Setup "glance1" goes to
    // deck[0], and so on, up to the deck size and maxCards.
    if (own) {
        for (std::size_t n = 0; n < s.deck.size() && n < std::size_t(DeckCard::maxCards); ++n) {
            const auto it = s.cardSetups.find(QStringLiteral("glance") + QString::number(n + 1));
            if (it != s.cardSetups.end() && it->second.look)
                s.deck[n].look = it->second.look;
        }
    }
    // Runs before the screen options below, so those options see the migrated screen list.
    s.migrateToScreens();

    if (const auto text = option("--frame")) {
        // This switch enables or disables every Frame screen together.
        s.sendToFrame = offSwitch(*text);
        for (Screen& screen : s.screens)
            if (screen.kind.frameRef())
                screen.enabled = s.sendToFrame;
    }
    const std::optional<QString> appleTV = option("--appletv");
    const std::optional<QString> appleTVID = option("--appletv-id");
    // Each Apple TV screen is enabled only if its service equals the given name, so "off" disables
    // every screen whose service is not named "off".
    if (appleTV) {
        bool known = false;
        for (Screen& screen : s.screens) {
            if (const AppleTVRef* ref = screen.kind.appleTVRef()) {
                screen.enabled = ref->service == *appleTV;
                known = known || screen.enabled;
            }
        }
        // A name that matches no screen adds a new enabled screen. When there are no channels, a
        // Dashboard channel is made first, so that the new screen's default channel, the first
        // channel, exists.
        if (*appleTV != QLatin1String("off") && !known) {
            if (s.channels.empty()) {
                Channel dashboard;
                dashboard.id = Uuid::random();
                dashboard.name = QStringLiteral("Dashboard");
                dashboard.kind = Channel::Kind::dashboard();
                s.channels.push_back(dashboard);
            }
            Screen screen;
            screen.id = Uuid::random();
            screen.name = *appleTV;
            screen.kind = Screen::Kind::appleTV(AppleTVRef { *appleTV, appleTVID.value_or(QString()), QString(), {} });
            screen.enabled = true;
            screen.defaultChannel = s.channels.front().id;
            s.screens.push_back(screen);
        }
    }
    if (const auto text = option("--appletv-pace"))
        s.appleTVPace = paceWord(*text);
    if (const auto text = option("--appletv-show"))
        s.appleTVShowNew = offSwitch(*text);
    // The device id goes to the first screen with a matching service only; a screen just added
    // above already carries it.
    if (appleTV && appleTVID) {
        for (Screen& screen : s.screens) {
            const AppleTVRef* ref = screen.kind.appleTVRef();
            if (ref && ref->service == *appleTV) {
                AppleTVRef changed = *ref;
                changed.tvid = *appleTVID;
                screen.kind = Screen::Kind::appleTV(changed);
                break;
            }
        }
    }
    // Each run with "--ics" appends a new subscription with a fresh id; its name is "Subscription"
    // unless "--ics-name" is given.
    if (const auto url = option("--ics")) {
        ICSSubscription subscription;
        subscription.id = Uuid::random();
        subscription.name = option("--ics-name").value_or(QStringLiteral("Subscription"));
        subscription.url = *url;
        s.subscriptions.push_back(subscription);
    }
    return s;
}

QCoro::Task<SourceCommands::CityChoice> searchPlaces(
    std::shared_ptr<Sources> sources, LocalCalendar calendar, QString typed, SourceCommands::Print print)
{
    // The commands object is local to the coroutine, so it stays alive across the awaited look-up.
    SourceCommands commands(std::move(sources), std::move(calendar), std::move(print));
    co_return co_await commands.lookUpCity(std::move(typed));
}

} // namespace

CliEnvironment::PlaceLookUp placeSearch(std::shared_ptr<Sources> sources, LocalCalendar calendar)
{
    // Captures the services and calendar by value, so the returned function can outlive the
    // caller's copies.
    return [sources, calendar](QString typed, SourceCommands::Print print) {
        return searchPlaces(sources, calendar, std::move(typed), std::move(print));
    };
}

QCoro::Task<std::optional<QString>> configure(
    std::map<QString, QString> opts, AppModel& model, CliEnvironment& environment, Console& console)
{
    // Tells whether the model was destroyed while the city look-up was awaited.
    QPointer<AppModel> guard(&model);
    DashSettings working;
    try {
        // Only OptionRejected becomes a message; any other exception leaves configure.
        working = applyOptions(opts, model.settings(), model.calendar());
    } catch (const OptionRejected& rejected) {
        co_return rejected.message;
    }

    // The place is looked up after all other options. Any failure here returns before setSettings,
    // so the model keeps its old settings.
    if (const auto city = opts.find(QStringLiteral("--city")); city != opts.end()) {
        if (!environment.lookUpCity)
            co_return QStringLiteral("geocoding failed: place search isn't available in this run");
        const SourceCommands::CityChoice choice
            = co_await environment.lookUpCity(city->second, [&console](const QString& line) { console.print(line); });
        if (!guard)
            co_return QStringLiteral("geocoding failed: the program is closing");
        if (!choice.place)
            co_return choice.problem;
        // A place whose coordinates setPlace cannot use is reported instead of being stored.
        if (!working.setPlace(choice.place))
            co_return QStringLiteral("geocoding failed: the place's coordinates aren't numbers");
    }
    // All the changes reach the model in this single call, and only when every step above
    // succeeded.
    model.setSettings(working);
    co_return std::nullopt;
}

} // namespace korvel::CLI
