#pragma once

#include "TessiroKorvel/model/AppleTVPace.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardLook.h"
#include "TessiroKorvel/model/CardSetup.h"
#include "TessiroKorvel/model/CardTheme.h"
#include "TessiroKorvel/model/Countdown.h"
#include "TessiroKorvel/model/DashLayout.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/GlanceFace.h"
#include "TessiroKorvel/model/GlanceStyle.h"
#include "TessiroKorvel/model/ImagePlacement.h"
#include "TessiroKorvel/model/ImmichChoice.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/model/PrivacyMode.h"
#include "TessiroKorvel/model/TodoPerson.h"
#include "platform/LocalCalendar.h"

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The grammars of the command line's option values: how each text is split, which words it
// takes and what it becomes. A grammar gives its whole result or throws OptionRejected with
// the one line the run prints after "error: "; it never gives half a result.
namespace korvel::CLI {

struct OptionRejected
{
    QString message;
};

// Spaces, tabs and other horizontal blanks off both ends; line breaks stay.
QString trimBlanks(const QString& text);
// A whole decimal number with an optional sign and nothing else; none otherwise, and none
// for one that does not fit.
std::optional<qint64> wholeNumber(const QString& text);

std::vector<CardKind> cardList(const QString& text);
DashLayout layoutWord(const QString& text);
// "--pictures": none for a text that is no number.
std::optional<int> picturesNumber(const QString& text);
// "--refresh": none for a text that is no number; a number below one minute is refused.
std::optional<int> refreshMinutes(const QString& text);
// Clamped to 0.4…0.9; none for a text that is no finite number.
std::optional<double> veilNumber(const QString& text);
std::map<QString, GlanceStyle> stylesByPosition(const QString& text);
std::vector<Countdown> countdownList(const QString& text, const LocalCalendar& calendar);
std::vector<TodoPerson> peopleList(const QString& text, const std::vector<TodoPerson>& oldPeople);
std::vector<NewsFeed> newsList(const QString& text);
GlanceStyle styleWord(const QString& text);
// The old deck without its web cards, then the pages of the text, cut to 12.
std::vector<DeckCard> webList(const QString& text, const std::vector<DeckCard>& oldDeck);
// "--auto": true only for "on".
bool onSwitch(const QString& text);
// "--frame", "--appletv-show", "--immich-landscape": false only for "off".
bool offSwitch(const QString& text);
PrivacyMode privacyWord(const QString& text);
CardTheme themeWord(const QString& text);
CardLook themeLook(CardTheme theme);
Paper paperWord(const QString& text);
std::optional<Paper> afterDarkWord(const QString& text);
Ink inkWord(const QString& text);
CardType typeWord(const QString& text);
CardSize sizeWord(const QString& text);
Finish finishWord(const QString& text);
ImagePlacement imagesWord(const QString& text);
AppleTVPace paceWord(const QString& text);
GlanceFace faceText(const QString& text);
std::map<QString, GlanceFace> facesByNumber(const QString& text);
// Each named kind's stored options with the look of its entry; later entries win.
std::vector<std::pair<CardKind, CardSetup>> ownLooks(const QString& text, const DashSettings& working);
std::vector<DeckCard> deckList(const QString& text);
// A photo server's base address, as text.
QString immichServer(const QString& text);

struct ImmichChoices
{
    bool all = false;
    bool favorites = false;
    std::vector<ImmichChoice> albums;
    std::vector<ImmichChoice> people;
    std::vector<QString> photoIDs;
};
ImmichChoices immichFrom(const QString& text);

// A leading "~" stands for the home folder.
QString folderPath(const QString& text);

} // namespace korvel::CLI
