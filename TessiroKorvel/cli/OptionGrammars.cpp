/*
 * Turns the text of command-line option values into settings values: numbers, switches, enum
 * words, and lists of cards, people, countdowns, web pages, faces, looks and photo choices. Each
 * grammar either returns the parsed value or throws OptionRejected with the message to show. A few
 * return none instead, leaving the message to the caller. Lists are split at ',' or ';' with empty
 * pieces dropped, and "NAME=VALUE" entries are split only at their first '='. Grammars that update
 * an existing list also take the old one, so entries already known keep their ids and colors.
 */
#include "TessiroKorvel/cli/OptionGrammars.h"

#include "TessiroKorvel/model/WebAddress.h"
#include "TessiroKorvel/sources/ImmichClient.h"
#include "TessiroKorvel/sources/commands/SourceCommands.h"
#include "platform/Uuid.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvel::CLI {

namespace {

QStringList splitDroppingEmpty(const QString& text, QChar separator)
{
    // For example, ",a,,b," gives ["a", "b"]; an empty text gives an empty list.
    return text.split(separator, Qt::SkipEmptyParts);
}

// At the first separator only: at most two pieces, empty ones dropped.
QStringList splitFirstDroppingEmpty(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    // "a=b=c" gives ["a", "b=c"], "=x" gives ["x"] and "a=" gives ["a"]. Callers that need two
    // pieces therefore refuse entries with an empty side.
    QStringList pieces = at < 0 ? QStringList { text } : QStringList { text.left(at), text.mid(at + 1) };
    pieces.removeAll(QString());
    return pieces;
}

template <class T> T enumWord(const QString& text, const QString& message)
{
    // Any text that fromRawValue does not accept throws with the caller's message; there is no
    // fallback value.
    if (const std::optional<T> value = T::fromRawValue(text))
        return *value;
    throw OptionRejected { message };
}

template <class T> QString wordList()
{
    QStringList words;
    // The raw texts are read as Latin-1 and joined in their declared order to list the accepted
    // words.
    for (const std::string_view raw : T::rawTexts)
        words << QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return words.join(QStringLiteral(", "));
}

QString glanceKey(int position)
{
    // Position 3 gives "glance3"; styles and faces share these keys.
    return QStringLiteral("glance") + QString::number(position);
}

const QString faceMessage
    = QStringLiteral("face is CORNER|SLOT,SLOT|LEFT|RIGHT, e.g. weather|comingUp,todo|countdown|updated");
const QString facesMessage = QStringLiteral("faces is N=CORNER|SLOT,SLOT|LEFT|RIGHT;\u2026");
const QString webMessage = QStringLiteral("web is NAME=URL[=MINUTES];\u2026");

// The face text's parts; none when it has the wrong shape or an unknown corner or foot.
std::optional<GlanceFace> readFace(const QString& text)
{
    // Empty parts are kept so the positions stay fixed: "a||b|c" still has four parts, with an
    // empty slot list.
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    const auto corner = Complication::fromRawValue(parts[0]);
    const auto left = Complication::fromRawValue(parts[2]);
    const auto right = Complication::fromRawValue(parts[3]);
    if (!corner || !left || !right)
        return std::nullopt;
    GlanceFace face;
    face.corner = *corner;
    face.slotList.clear();
    // Unknown slot words are dropped silently, while an unknown corner or foot rejects the whole
    // face.
    for (const QString& word : splitDroppingEmpty(parts[1], QLatin1Char(',')))
        if (const auto slot = Complication::fromRawValue(word))
            face.slotList.push_back(*slot);
    face.footLeft = *left;
    face.footRight = *right;
    return face;
}

} // namespace

QString trimBlanks(const QString& text)
{
    // A tab or any Unicode space separator counts as blank; a line feed is not one and stays.
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<qint64> wholeNumber(const QString& text)
{
    // The pattern runs first, so " 12" and "12abc" give none; the ok flag then catches numbers too
    // large for qint64.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::vector<CardKind> cardList(const QString& text)
{
    std::vector<CardKind> kinds;
    for (const QString& piece : splitDroppingEmpty(text, QLatin1Char(',')))
        if (const auto kind = CardKind::fromRawValue(piece))
            kinds.push_back(*kind);
    // Rejects only when no piece names a kind; unknown pieces next to known ones are dropped.
    if (kinds.empty())
        throw OptionRejected { QStringLiteral("unknown cards ") + text };
    return kinds;
}

DashLayout layoutWord(const QString& text)
{
    if (text == QLatin1String("separate"))
        return DashLayout::separate;
    // Three spellings give the same layout, so "glance" is accepted as allinone.
    if (text == QLatin1String("allinone") || text == QLatin1String("all-in-one") || text == QLatin1String("glance"))
        return DashLayout::allInOne;
    throw OptionRejected { QStringLiteral("unknown layout ") + text + QStringLiteral(" (separate or allinone)") };
}

std::optional<int> picturesNumber(const QString& text)
{
    const std::optional<qint64> number = wholeNumber(text);
    // A value outside int gives none rather than an error; the caller decides what to say.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

std::optional<int> refreshMinutes(const QString& text)
{
    // Text that is not a whole number gives none for the caller to handle, while a number out of
    // range throws: "abc" gives none, "0" throws.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // A number, but no pace: zero or fewer minutes would have the scheduler push without end,
    // and one too large to hold is not what was meant either.
    const std::optional<qint64> number = wholeNumber(text);
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        throw OptionRejected { QStringLiteral("refresh is a number of minutes, at least 1") };
    return int(*number);
}

std::optional<double> veilNumber(const QString& text)
{
    // A leading space is refused because strtod would skip it, and only ASCII text is passed to
    // strtod.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    for (const QChar c : text)
        if (c.unicode() == 0 || c.unicode() > 0x7f)
            return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    // strtod reads the C locale unless the program changed it, and nothing here does.
    const double value = std::strtod(bytes.constData(), &end);
    // The whole text must be used, so "0.5x" gives none. NaN is refused, while "inf" passes and
    // clamps to 0.9.
    if (end != bytes.constData() + bytes.size() || std::isnan(value))
        return std::nullopt;
    // Out-of-range values are pulled in, not refused: "2" gives 0.9 and "0.1" gives 0.4.
    return std::clamp(value, 0.4, 0.9);
}

std::map<QString, GlanceStyle> stylesByPosition(const QString& text)
{
    std::map<QString, GlanceStyle> styles;
    const QStringList pieces = splitDroppingEmpty(text, QLatin1Char(','));
    // Only the first maxCards pieces are read and later ones are ignored; an unknown style word in
    // those pieces throws.
    for (qsizetype i = 0; i < pieces.size() && i < DeckCard::maxCards; ++i)
        styles[glanceKey(int(i) + 1)] = enumWord<GlanceStyle>(pieces[i], QStringLiteral("unknown style ") + pieces[i]);
    return styles;
}

std::vector<Countdown> countdownList(const QString& text, const LocalCalendar& calendar)
{
    static const QRegularExpression datePattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    // Every bad entry gets this one message, whatever part of it is wrong.
    const OptionRejected rejected { QStringLiteral("countdown is Title=YYYY-MM-DD") };
    std::vector<Countdown> countdowns;
    for (const QString& entry : splitDroppingEmpty(text, QLatin1Char(';'))) {
        // The title is the text before the first '='; an entry with no title or no date has fewer
        // than two pieces and is refused.
        const QStringList pieces = splitFirstDroppingEmpty(entry, QLatin1Char('='));
        if (pieces.size() != 2)
            throw rejected;
        const QRegularExpressionMatch match = datePattern.match(pieces[1]);
        if (!match.hasMatch())
            throw rejected;
        const int year = match.captured(1).toInt();
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        // A day the month does not have (2026-02-30) is a typing slip, not the 2nd of March.
        if (!QDate(year, month, day).isValid())
            throw rejected;
        // A date valid on paper can still fail to become a moment in the local calendar, and that
        // is refused too.
        const std::optional<Moment> date = calendar.date(year, month, day);
        if (!date)
            throw rejected;
        // Each countdown gets a new random id, so parsing the same text twice gives different ids.
        countdowns.push_back(Countdown { Uuid::random(), pieces[0], *date });
    }
    return countdowns;
}

std::vector<TodoPerson> peopleList(const QString& text, const std::vector<TodoPerson>& oldPeople)
{
    static const QRegularExpression colorPattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    std::vector<TodoPerson> people;
    for (const QString& entry : splitDroppingEmpty(text, QLatin1Char(','))) {
        QStringList pieces = splitFirstDroppingEmpty(entry, QLatin1Char('='));
        for (QString& piece : pieces)
            piece = trimBlanks(piece);
        // Entries that are empty after trimming, such as "=#112233", are skipped rather than
        // refused.
        if (pieces.isEmpty() || pieces[0].isEmpty())
            continue;
        // A name already in the new list is skipped, so the first mention of a repeated name wins.
        if (TodoPerson::lookup(pieces[0], people))
            continue;
        TodoPerson person;
        // A person already in the old list keeps their id and color unless a new color is given.
        if (const std::optional<TodoPerson> known = TodoPerson::lookup(pieces[0], oldPeople)) {
            person = *known;
        } else {
            std::vector<QString> inUse;
            for (const TodoPerson& listed : people)
                inUse.push_back(listed.colorHex);
            // A new person's color is chosen to avoid the colors already taken in the new list
            // only.
            person = TodoPerson { Uuid::random(), pieces[0], TodoPerson::nextColor(inUse) };
        }
        if (pieces.size() == 2) {
            if (!colorPattern.match(pieces[1]).hasMatch())
                throw OptionRejected { QStringLiteral("a color is #RRGGBB: ") + entry };
            // The color is stored in upper case, so "#a1b2c3" becomes "#A1B2C3".
            person.colorHex = pieces[1].toUpper();
        }
        people.push_back(person);
    }
    return people;
}

std::vector<NewsFeed> newsList(const QString& text)
{
    std::vector<NewsFeed> feeds;
    for (const QString& piece : splitDroppingEmpty(text, QLatin1Char(',')))
        feeds.push_back(SourceCommands::feedForAddress(piece));
    return feeds;
}

GlanceStyle styleWord(const QString& text)
{
    return enumWord<GlanceStyle>(text, QStringLiteral("style is frosted, full, grid or wall"));
}

std::vector<DeckCard> webList(const QString& text, const std::vector<DeckCard>& oldDeck)
{
    std::vector<DeckCard> deck;
    // Non-web cards are kept in their order and all web cards are rebuilt from the text, so an
    // empty text removes every web card.
    for (const DeckCard& card : oldDeck)
        if (card.style != GlanceStyle::web)
            deck.push_back(card);

    for (const QString& typed : splitDroppingEmpty(text, QLatin1Char(';'))) {
        const QString entry = trimBlanks(typed);
        if (entry.isEmpty())
            continue;
        QStringList pieces = splitFirstDroppingEmpty(entry, QLatin1Char('='));
        for (QString& piece : pieces)
            piece = trimBlanks(piece);
        if (pieces.size() != 2)
            throw OptionRejected { webMessage };
        const QString& name = pieces[0];
        QString address = pieces[1];
        int minutes = 30;
        if (const qsizetype last = address.lastIndexOf(QLatin1Char('=')); last >= 0) {
            const QString tail = address.mid(last + 1);
            static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
            if (number.match(tail).hasMatch()) {
                // A page redrawn every zero or fewer minutes would be drawn without end.
                const std::optional<qint64> value = wholeNumber(tail);
                if (!value || *value < 1 || *value > std::numeric_limits<int>::max())
                    throw OptionRejected { webMessage };
                minutes = int(*value);
                address = address.left(last);
            }
        }
        const std::optional<QUrl> url = parseWebAddress(address);
        if (!url)
            throw OptionRejected { QStringLiteral("not a web address: ") + address };
        const QString absolute = url->toString();

        DeckCard card = DeckCard::fromStarter(DeckCard::Starter::web);
        // An old web card with the same absolute address is reused, keeping its other fields.
        // Without one, a fresh web starter card is used.
        const auto reused = std::find_if(oldDeck.begin(), oldDeck.end(),
            [&](const DeckCard& old) { return old.style == GlanceStyle::web && old.web && old.web->url == absolute; });
        if (reused != oldDeck.end())
            card = *reused;
        WebSlide page = card.web ? *card.web : WebSlide();
        page.name = name;
        page.url = absolute;
        page.refreshMinutes = minutes;
        page.enabled = true;
        card.web = page;
        card.enabled = true;
        deck.push_back(card);
    }
    // Extra cards are cut from the end, so web cards beyond maxCards are the ones dropped.
    if (deck.size() > std::size_t(DeckCard::maxCards))
        deck.resize(DeckCard::maxCards);
    return deck;
}

bool onSwitch(const QString& text)
{
    // Only the exact word "on" gives true; anything else, including "ON", gives false.
    return text == QLatin1String("on");
}

bool offSwitch(const QString& text)
{
    // Anything but the exact word "off" gives true, so an unknown word turns the switch on.
    return text != QLatin1String("off");
}

PrivacyMode privacyWord(const QString& text)
{
    if (text == QLatin1String("titles"))
        return PrivacyMode::titles;
    if (text == QLatin1String("times"))
        return PrivacyMode::timesOnly;
    if (text == QLatin1String("busy"))
        return PrivacyMode::busy;
    throw OptionRejected { QStringLiteral("privacy is titles, times or busy") };
}

CardTheme themeWord(const QString& text)
{
    return enumWord<CardTheme>(text, QStringLiteral("theme is paper, night or auto"));
}

CardLook themeLook(CardTheme theme)
{
    CardLook look;
    // Paper keeps the default look, night sets the paper itself, and automatic only sets the
    // evening paper.
    switch (theme.value()) {
    case CardTheme::paper:
        break;
    case CardTheme::night:
        look.paper = Paper::night;
        break;
    case CardTheme::automatic:
        look.evening = Paper::night;
        break;
    }
    return look;
}

Paper paperWord(const QString& text)
{
    return enumWord<Paper>(text, QStringLiteral("unknown paper ") + text);
}

std::optional<Paper> afterDarkWord(const QString& text)
{
    // "none" means no after-dark paper; any other text must be a paper word or the call throws.
    if (text == QLatin1String("none"))
        return std::nullopt;
    return paperWord(text);
}

Ink inkWord(const QString& text)
{
    return enumWord<Ink>(text, QStringLiteral("unknown ink ") + text);
}

CardType typeWord(const QString& text)
{
    return enumWord<CardType>(text, QStringLiteral("unknown type ") + text);
}

CardSize sizeWord(const QString& text)
{
    return enumWord<CardSize>(text, QStringLiteral("size is cozy, regular or big"));
}

Finish finishWord(const QString& text)
{
    return enumWord<Finish>(text, QStringLiteral("finish is none, grain or mat"));
}

ImagePlacement imagesWord(const QString& text)
{
    return enumWord<ImagePlacement>(text, QStringLiteral("images is plain, behind or alongside"));
}

AppleTVPace paceWord(const QString& text)
{
    return enumWord<AppleTVPace>(text, QStringLiteral("appletv-pace is tv, auto, 1, 5, 10 or 30"));
}

GlanceFace faceText(const QString& text)
{
    if (const std::optional<GlanceFace> face = readFace(text))
        return *face;
    throw OptionRejected { faceMessage };
}

std::map<QString, GlanceFace> facesByNumber(const QString& text)
{
    std::map<QString, GlanceFace> faces;
    for (const QString& entry : splitDroppingEmpty(text, QLatin1Char(';'))) {
        const QStringList pieces = splitFirstDroppingEmpty(entry, QLatin1Char('='));
        if (pieces.size() != 2)
            throw OptionRejected { facesMessage };
        const std::optional<qint64> number = wholeNumber(pieces[0]);
        // The screen number must lie from 1 to maxCards; a repeated number overwrites the earlier
        // face.
        if (!number || *number < 1 || *number > DeckCard::maxCards)
            throw OptionRejected { facesMessage };
        const std::optional<GlanceFace> face = readFace(pieces[1]);
        if (!face)
            throw OptionRejected { facesMessage };
        faces[glanceKey(int(*number))] = *face;
    }
    return faces;
}

std::vector<std::pair<CardKind, CardSetup>> ownLooks(const QString& text, const DashSettings& working)
{
    // Each own look starts from the house look. An unknown paper, ink or type falls back to the
    // house value instead of being refused; only an unknown kind or a missing paper is refused.
    const CardLook house = working.look;
    std::vector<std::pair<CardKind, CardSetup>> looks;
    for (const QString& entry : splitDroppingEmpty(text, QLatin1Char(';'))) {
        const QStringList pieces = splitDroppingEmpty(entry, QLatin1Char(':'));
        const std::optional<CardKind> kind = pieces.isEmpty() ? std::nullopt : CardKind::fromRawValue(pieces[0]);
        if (pieces.size() < 2 || !kind)
            throw OptionRejected { QStringLiteral("own is KIND:PAPER[:INK[:TYPE]]") };
        CardLook look = house;
        look.paper = Paper::fromRawValue(pieces[1]).value_or(house.paper);
        if (pieces.size() > 2)
            look.ink = Ink::fromRawValue(pieces[2]).value_or(house.ink);
        if (pieces.size() > 3)
            look.type = CardType::fromRawValue(pieces[3]).value_or(house.type);
        // The card kind's other setup values are kept, and only its look is replaced.
        CardSetup setup = working.setupForKind(*kind);
        setup.look = look;
        looks.emplace_back(*kind, setup);
    }
    return looks;
}

std::vector<DeckCard> deckList(const QString& text)
{
    std::vector<DeckCard> deck;
    for (const QString& entry : splitDroppingEmpty(text, QLatin1Char(';'))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString styleText = colon < 0 ? entry : entry.left(colon);
        const std::optional<QString> parameters
            = colon < 0 ? std::nullopt : std::optional<QString>(entry.mid(colon + 1));
        const std::optional<GlanceStyle> style = GlanceStyle::fromRawValue(styleText);
        if (!style) {
            throw OptionRejected { QStringLiteral("deck is STYLE:WIDGET,WIDGET;\u2026 (styles: ")
                + wordList<GlanceStyle>() + QStringLiteral("; web:URL for a web page)") };
        }
        if (*style == GlanceStyle::web) {
            const std::optional<QUrl> url = parameters ? parseWebAddress(*parameters) : std::nullopt;
            if (!url)
                throw OptionRejected { QStringLiteral("a web page card needs its address: web:https://\u2026") };
            DeckCard card = DeckCard::fromStarter(DeckCard::Starter::web);
            WebSlide page;
            // The page is named after the address's host, or "Web page" when the address has none.
            page.name = url->host().isEmpty() ? QStringLiteral("Web page") : url->host();
            page.url = url->toString();
            card.web = page;
            deck.push_back(card);
            continue;
        }
        // Other styles start from an empty face and a default setup, and each widget word adds one
        // slot.
        DeckCard card;
        card.style = *style;
        card.face = GlanceFace();
        card.face.slotList.clear();
        card.options = CardSetup();
        const QStringList widgets = parameters ? splitDroppingEmpty(*parameters, QLatin1Char(',')) : QStringList();
        for (const QString& word : widgets) {
            // "monthDetailed" and "monthNext" both add the month slot and also set an option on
            // the card's setup; unknown widget words are skipped.
            if (word == QLatin1String("monthDetailed")) {
                card.face.slotList.push_back(Complication::month);
                card.options.detailed = true;
            } else if (word == QLatin1String("monthNext")) {
                card.face.slotList.push_back(Complication::month);
                card.options.monthOffset = 1;
            } else if (const auto slot = Complication::fromRawValue(word)) {
                card.face.slotList.push_back(*slot);
            }
        }
        deck.push_back(card);
    }
    // An empty deck is refused before trimming, and a deck longer than maxCards is cut from the
    // end.
    if (deck.empty())
        throw OptionRejected { QStringLiteral("deck needs at least one card") };
    if (deck.size() > std::size_t(DeckCard::maxCards))
        deck.resize(DeckCard::maxCards);
    return deck;
}

QString immichServer(const QString& text)
{
    const std::optional<QUrl> server = ImmichClient::normalizedServer(text);
    if (!server)
        throw OptionRejected { QStringLiteral("not a server address: ") + text };
    // The normalized address is stored, not the typed text.
    return server->toString();
}

ImmichChoices immichFrom(const QString& text)
{
    ImmichChoices choices;
    for (const QString& part : splitDroppingEmpty(text, QLatin1Char(','))) {
        const OptionRejected rejected { QStringLiteral("unknown --immich-from part ") + part
            + QStringLiteral(" (all, favorites, album:ID, person:ID, photo:ID)") };
        QString kind = part;
        QString id;
        if (part.contains(QLatin1Char(':'))) {
            // Splitting drops empty pieces, so "album:" leaves one piece and is refused, and
            // "album:a:b" keeps "a" as the id.
            const QStringList pieces = splitDroppingEmpty(part, QLatin1Char(':'));
            // "album:" names no album: refused rather than stored as an empty choice.
            if (pieces.size() < 2)
                throw rejected;
            kind = pieces[0];
            id = pieces[1];
        }
        if (kind == QLatin1String("all"))
            choices.all = true;
        else if (kind == QLatin1String("favorites"))
            choices.favorites = true;
        else if (kind == QLatin1String("album"))
            choices.albums.push_back(ImmichChoice { id, id });
        else if (kind == QLatin1String("person"))
            choices.people.push_back(ImmichChoice { id, id });
        else if (kind == QLatin1String("photo"))
            choices.photoIDs.push_back(id);
        else
            throw rejected;
    }
    return choices;
}

QString folderPath(const QString& text)
{
    // Only "~" and "~/" prefixes are expanded: "~/x" becomes the home path plus "/x", while
    // "~user" is returned unchanged.
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

} // namespace korvel::CLI
