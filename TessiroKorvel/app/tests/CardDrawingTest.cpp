/*
 * Exercises drawing cards into JPEGs, writing them as files, making thumbnails, naming missing
 * source access and drawing previews in the app model. Each drawing test hands drawCards or the
 * model a renderer lambda in place of the real one, mostly built on plainCard, so the kinds,
 * order, notes and bytes of the result can be told apart. The tests check that drawn cards keep
 * the order asked for, that kinds without a picture or a picture source are dropped with or
 * without a note, and that several threads give what one thread gives.
 */
#include "AppHarness.h"

#include "TessiroKorvel/app/CardAccess.h"
#include "TessiroKorvel/app/CardDrawing.h"

#include <QDir>
#include <QFile>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace korvel;
using namespace korvel::testing;

namespace {

// A card of its own colour per kind, with its kind in the JPEG bytes; half the real size,
// which is still more than is kept.
std::optional<RenderedCard> plainCard(CardKind kind)
{
    // The parallel test expects the kept preview at 960 by 540, half this bitmap, which shows the
    // full-size image was not kept.
    QImage image(1920, 1080, QImage::Format_RGB32);
    // The hue steps 11 degrees per kind index and wraps at 360, so index 3 gets hue 33 and index
    // 40 gets 440 % 360 = 80; neighbouring kinds get different colours.
    image.fill(QColor::fromHsv(int(kind.index()) * 11 % 360, 200, 200));
    // The JPEG bytes are only text naming the kind, so comparing jpeg fields compares kinds.
    return RenderedCard { kind, "jpeg of " + kind.rawValueString().toUtf8(), 0.92, image };
}

// Starts from the default household settings and swaps in only the deck; backgrounds and
// everything else stay as a default DashSnapshot has them.
DashSnapshot snapshotWithDeck(std::vector<DeckCard> deck)
{
    DashSnapshot snapshot;
    snapshot.settings = Household().settings;
    snapshot.settings.deck = std::move(deck);
    return snapshot;
}

// The sort is by string, so "12-glance11.jpg" comes before "8-glance1.jpg"; the expected lists in
// CardFilesFollowTheLastPush are written in that order.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

TEST(CardDrawingTest, CardsComeInTheirOrderWithANoteForEachThatCouldNotBeDrawn)
{
    // Third in the deck, so glance3 is the kind that would draw it, and glance3 is absent from the
    // drawn cards below.
    DeckCard page = DeckCard::fromStarter(DeckCard::Starter::web);
    DashSnapshot snapshot = snapshotWithDeck(
        { DeckCard::fromStarter(DeckCard::Starter::today), DeckCard::fromStarter(DeckCard::Starter::week), page });
    // Only picture2 gets a background, so of the two picture kinds only it is drawn; the 8 by 8
    // size doesn't matter to a renderer that ignores the snapshot.
    snapshot.backgrounds[CardKind::picture2] = QImage(8, 8, QImage::Format_RGB32);
    // Failing glance2 alone gives the one failure note, "Card 2 card failed to draw.", numbered
    // after the glance kind.
    auto renderer = [](CardKind kind, const DashSnapshot&, const LocalCalendar&) -> std::optional<RenderedCard> {
        if (kind == CardKind::glance2)
            return std::nullopt;
        return plainCard(kind);
    };
    // Traced: glance1 drawn, photo dropped with the pictures note, picture1 dropped silently,
    // glance2 noted as failed, glance3 dropped silently, picture2 and week drawn; the notes keep
    // the order of the kinds that caused them.
    const std::vector<CardKind> kinds { CardKind::glance1, CardKind::photo, CardKind::picture1, CardKind::glance2,
        CardKind::glance3, CardKind::picture2, CardKind::week };

    const DrawnDeck deck = drawCards(kinds, snapshot, LocalCalendar(), renderer);

    std::vector<CardKind> drawn;
    for (const DrawnCard& card : deck.cards)
        drawn.push_back(card.kind);
    // picture1 and the web page have no picture: left out without a word.
    EXPECT_EQ(drawn, (std::vector<CardKind> { CardKind::glance1, CardKind::picture2, CardKind::week }));
    EXPECT_EQ(deck.notes,
        (std::vector<QString> {
            QStringLiteral("Photo card skipped: choose where pictures come from in Sources › Pictures."),
            QStringLiteral("Card 2 card failed to draw.") }));
    // An empty list of kinds draws nothing and adds no note, even with a renderer and a deck at
    // hand.
    EXPECT_TRUE(drawCards({}, snapshot, LocalCalendar(), renderer).cards.empty());
    EXPECT_TRUE(drawCards({}, snapshot, LocalCalendar(), renderer).notes.empty());
}

TEST(CardDrawingTest, DrawingOnSeveralThreadsGivesWhatDrawingInTurnGives)
{
    const DashSnapshot snapshot = snapshotWithDeck({});
    std::vector<CardKind> kinds;
    // glanceKind(1) to glanceKind(6) give six kinds; the deck is empty, but both renderers ignore
    // the snapshot, so all six are drawn.
    for (int i = 1; i <= 6; ++i)
        kinds.push_back(*CardKind::glanceKind(i));
    // The first three cards meet before any is drawn, so three threads must be at work.
    std::mutex mutex;
    std::condition_variable met;
    std::set<std::thread::id> threads;
    int arrived = 0;
    // Each of the first three calls waits, for up to 20 s, until three calls have arrived; with
    // fewer than three threads at work the wait would run out and the set would hold fewer ids.
    // Calls four to six pass straight through.
    auto meeting = [&](CardKind kind, const DashSnapshot&, const LocalCalendar&) {
        std::unique_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (++arrived <= 3) {
            // Wakes the callers already waiting so they recheck arrived against 3.
            met.notify_all();
            met.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= 3; });
        }
        return plainCard(kind);
    };
    auto inTurn = [](CardKind kind, const DashSnapshot&, const LocalCalendar&) { return plainCard(kind); };

    // The last argument allows 3 threads here against 1 for the serial run that gives the
    // reference result.
    const DrawnDeck parallel = drawCards(kinds, snapshot, LocalCalendar(), meeting, 3);
    const DrawnDeck serial = drawCards(kinds, snapshot, LocalCalendar(), inTurn, 1);

    EXPECT_EQ(threads.size(), 3u);
    ASSERT_EQ(parallel.cards.size(), 6u);
    ASSERT_EQ(serial.cards.size(), 6u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        // Each index must hold the kind asked for there, so the order in which the threads finish
        // must not show in the result.
        EXPECT_EQ(parallel.cards[i].kind, kinds[i]);
        EXPECT_EQ(parallel.cards[i].kind, serial.cards[i].kind);
        EXPECT_EQ(parallel.cards[i].jpeg, serial.cards[i].jpeg);
        EXPECT_EQ(parallel.cards[i].preview, serial.cards[i].preview);
        // What is kept is the JPEG and a small picture, never the full-size bitmap.
        EXPECT_EQ(parallel.cards[i].preview.size(), QSize(960, 540));
    }
}

TEST(CardDrawingTest, CardFilesFollowTheLastPush)
{
    struct Row
    {
        const char* name;
        bool wholeDeck;
        QStringList after;
    };
    // Both rows start with the same four old files and write today and glance1; without the
    // whole-deck flag the old glance2 and glance11 files stay, with it they are deleted.
    const Row rows[] = {
        { "some kinds", false,
            { QStringLiteral("1-today.jpg"), QStringLiteral("12-glance11.jpg"), QStringLiteral("8-glance1.jpg"),
                QStringLiteral("9-glance2.jpg") } },
        { "a whole deck", true, { QStringLiteral("1-today.jpg"), QStringLiteral("8-glance1.jpg") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        for (const char* name : { "1-today.jpg", "9-glance2.jpg", "8-glance1.jpg", "12-glance11.jpg" }) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Each old file holds "old", so reading 1-today.jpg afterwards shows it was
            // overwritten, not kept.
            file.write("old");
        }
        // The previews are empty images; the checks below read only the JPEG bytes.
        const std::vector<DrawnCard> cards { DrawnCard { CardKind::today, "new today", 0.9, {} },
            DrawnCard { CardKind::glance1, "new glance1", 0.9, {} } };

        writeCardFiles(folder.path(), cards, row.wholeDeck);

        EXPECT_EQ(filesIn(folder.path()), row.after);
        QFile today(folder.filePath(QStringLiteral("1-today.jpg")));
        ASSERT_TRUE(today.open(QIODevice::ReadOnly));
        EXPECT_EQ(today.readAll(), QByteArray("new today"));
    }
    EXPECT_EQ(cardFileName(CardKind::web6), QStringLiteral("31-web6.jpg"));
    EXPECT_EQ(cardFileName(CardKind::picture1), QStringLiteral("20-picture1.jpg"));
}

TEST(CardDrawingTest, ThumbnailsAreSixteenByNine)
{
    QImage picture(3840, 2160, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Heights follow width × 9 / 16: 192 gives 108, and 100 gives 56.25, so 56.
    EXPECT_EQ(makeThumbnail(picture, 192)->size(), QSize(192, 108));
    EXPECT_EQ(makeThumbnail(picture, 100)->size(), QSize(100, 56));
    // (50, 28) is near the middle of the 100 by 56 thumbnail, so the fill colour must survive the
    // scaling.
    EXPECT_EQ(makeThumbnail(picture, 100)->pixelColor(50, 28), QColor(Qt::red));
    // A null picture or a zero width gives an empty optional, not an image.
    EXPECT_FALSE(makeThumbnail(QImage(), 192));
    EXPECT_FALSE(makeThumbnail(picture, 0));
}

TEST(CardDrawingTest, MissingAccessNamesOnlyWhatTheChosenSourcesNeed)
{
    using Access = CalendarService::Access;
    struct Row
    {
        const char* name;
        std::vector<CardKind> kinds;
        bool calendarsChosen, listsChosen;
        ImageSourceKind pictures;
        SourceAccess access;
        QStringList missing;
    };
    // none grants neither Access field and has false as its third field; all grants both and has
    // true.
    const SourceAccess none { Access::notDetermined, Access::denied, false };
    const SourceAccess all { Access::granted, Access::granted, true };
    // A source is named only when the cards use it and the settings choose it: the folder picture
    // source never asks for Photos, and with nothing chosen nothing is named even though no access
    // is granted.
    const Row rows[] = {
        { "nothing chosen", { CardKind::today, CardKind::todo, CardKind::photo }, false, false, ImageSourceKind::folder,
            none, {} },
        { "all chosen, nothing readable", { CardKind::today, CardKind::todo, CardKind::photo }, true, true,
            ImageSourceKind::photosAlbum, none,
            { QStringLiteral("Calendars"), QStringLiteral("Reminders"), QStringLiteral("Photos") } },
        { "all readable", { CardKind::week, CardKind::todo, CardKind::picture1 }, true, true,
            ImageSourceKind::photosAlbum, all, {} },
        { "a to-do glance card", { CardKind::glance2 }, true, true, ImageSourceKind::folder, none,
            { QStringLiteral("Reminders") } },
        { "a paper card without to-dos", { CardKind::glance1 }, true, true, ImageSourceKind::photosAlbum, none,
            { QStringLiteral("Calendars") } },
        { "a glance card with no deck card behind it", { CardKind::glance9 }, false, false,
            ImageSourceKind::photosAlbum, none, { QStringLiteral("Photos") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSettings settings = Household().settings;
        // The deck's two paper cards are what glance1 and glance2 draw in the rows: the first
        // shows the day and the second the to-dos, so glance1 needs only Calendars and glance2
        // only Reminders.
        DeckCard paperToday = DeckCard::fromStarter(DeckCard::Starter::today);
        paperToday.style = GlanceStyle::paper;
        DeckCard todos = DeckCard::fromStarter(DeckCard::Starter::todo);
        todos.style = GlanceStyle::paper;
        settings.deck = { paperToday, todos };
        if (row.calendarsChosen)
            settings.calendarIDs = { QStringLiteral("cal-1") };
        if (row.listsChosen)
            settings.todoListIDs = { QStringLiteral("list-1") };
        settings.imageSource = row.pictures;
        EXPECT_EQ(missingAccess(settings, row.kinds, row.access), row.missing);
    }
}

TEST(CardDrawingTest, PreviewsShowTheSampleOrTheRealCardsWithTheirNotes)
{
    AppHarness harness;
    Household home;
    home.settings.deck = { DeckCard::fromStarter(DeckCard::Starter::today) };
    harness.make(home.settings);
    // Drawing stands in for the renderer here: the kinds and the order are what count.
    harness.model.reset();
    AppModel::Collaborators collaborators = harness.collaborators();
    collaborators.renderer
        = [](CardKind kind, const DashSnapshot&, const LocalCalendar&) -> std::optional<RenderedCard> {
        // Failing glance1, the glance kind of the one-card deck, gives the "Card 1" note and
        // leaves the previews empty.
        if (kind == CardKind::glance1)
            return std::nullopt;
        return plainCard(kind);
    };
    harness.model = std::make_unique<AppModel>(collaborators);
    AppModel& model = *harness.model;
    SignalCount rendering(model, &AppModel::renderingPreviewsChanged);

    harness.run(model.renderPreviews(true));

    // sampleSnapshots holds a single true entry after one rendering with true.
    EXPECT_EQ(harness.updates->sampleSnapshots, std::vector { true });
    EXPECT_TRUE(model.previews().empty());
    EXPECT_EQ(model.previewNotes(),
        (QStringList { QStringLiteral("No weather place chosen."), QStringLiteral("Card 1 card failed to draw.") }));
    EXPECT_FALSE(model.renderingPreviews());
    // renderingPreviewsChanged fires twice, and renderingPreviews is false once rendering ends.
    EXPECT_EQ(rendering.count(), 2);
    // Previews write no card files into the last push folder.
    EXPECT_TRUE(QDir(model.lastPushFolder()).entryList(QDir::Files).isEmpty());
}
