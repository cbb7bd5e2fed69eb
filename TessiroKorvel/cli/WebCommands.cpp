/*
 * Lists the deck's web-page cards and, given "render DIR", draws each switched-on one and writes
 * it as a JPEG into DIR. The WebSlides service comes from the environment, and a run without it
 * ends with exit 1. Whether a picture came from the cache is told by comparing the slide's cached
 * render time before and after the picture is asked for. Exit 0 when everything succeeds, 2 for
 * wrong arguments, 1 when the folder can't be used or any card fails to draw or encode.
 */
#include "TessiroKorvel/cli/WebCommands.h"

#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/cli/RenderCommands.h"
#include "TessiroKorvel/model/KorvelLog.h"
#include "TessiroKorvel/web/WebSlides.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

namespace korvel::CLI {

namespace {

QString cacheState(const WebSlides& slides, const WebSlide& slide, const LocalCalendar& calendar)
{
    // A slide with no kept picture is reported as not drawn, before any freshness test.
    const std::optional<QDateTime> drawn = slides.cachedRender(slide);
    if (!drawn)
        return QStringLiteral("not drawn yet");
    const std::optional<QDateTime> again = slides.cachedRender(slide);
    // The age limit in seconds: refreshMinutes 15 gives 900, and a picture drawn 600 seconds ago
    // is "fresh". A negative pace counts as 0.
    const qint64 limit = qint64(std::max(slide.refreshMinutes, 0)) * 60;
    const bool fresh = again && again->secsTo(QDateTime::currentDateTime()) < limit;
    return QStringLiteral("drawn ") + calendar.format(Moment::fromDateTime(*drawn), QStringLiteral("MMMdjmm"))
        + (fresh ? QStringLiteral(", fresh") : QStringLiteral(", due"));
}

} // namespace

QCoro::Task<int> web(CommandContext& context)
{
    Console& console = context.console;
    const CommandInput& input = context.input;
    const std::shared_ptr<WebSlides> slides = context.environment.webPages;
    if (!slides) {
        console.print(QStringLiteral("error: web pages can't be drawn in this run"));
        co_return 1;
    }
    const LocalCalendar calendar = context.model.calendar();
    const std::vector<std::pair<CardKind, DeckCard>> cards = context.model.settings().deckByKind();
    // With no cards, a bare listing exits 0 but any argument makes it exit 2.
    if (cards.empty()) {
        console.print(QStringLiteral(
            "no web page cards (Easel \u203a Add a card \u203a Web page, or configure --web \"Name=URL\")"));
        co_return input.words.size() > 1 ? 2 : 0;
    }
    for (const auto& [kind, card] : cards) {
        // Entries without a web slide are left out of the listing; switched-off ones are listed
        // with "off" in place of their kind.
        if (!card.web)
            continue;
        const WebSlide& slide = *card.web;
        console.print(QStringList { card.enabled ? kind.rawValueString() : QStringLiteral("off"), slide.name, slide.url,
            WebSlide::paceLabel(slide.refreshMinutes), cacheState(*slides, slide, calendar) }
                          .join(QLatin1Char('\t')));
    }
    if (input.words.size() == 1)
        co_return 0;
    if (input.word(1) != QLatin1String("render") || input.words.size() < 3) {
        console.print(QStringLiteral("web [render DIR]"));
        co_return 2;
    }
    // None when DIR can't be used for writing, which ends the run with exit 1.
    const std::optional<QString> folder = checkWritableFolder(console, input.word(2));
    if (!folder)
        co_return 1;

    int failures = 0;
    for (const auto& [kind, card] : cards) {
        // Rendering also skips switched-off cards.
        if (!card.enabled || !card.web)
            continue;
        const WebSlide slide = *card.web;
        const QString label = kind.rawValueString() + QLatin1Char(' ') + slide.name;
        const std::optional<QDateTime> before = slides->cachedRender(slide);
        QElapsedTimer timer;
        timer.start();
        const std::optional<QImage> picture = co_await slides->picture(slide, false);
        // A failure prints the problem the service recorded for this slide's id, or "?", and the
        // loop goes on to the next card.
        if (!picture) {
            console.print(
                label + QStringLiteral(": not drawn: ") + slides->problems().value(slide.id, QStringLiteral("?")));
            ++failures;
            continue;
        }
        const std::optional<QDateTime> after = slides->cachedRender(slide);
        QString source;
        // An unchanged render time means the picture was taken from the cache. Otherwise the
        // elapsed time is shown: 1,530,000,000 ns prints as "drawn now in 1.5s".
        if (before == after)
            source = QStringLiteral("from the cache, drawn ")
                + (after ? calendar.format(Moment::fromDateTime(*after), QStringLiteral("jmm")) : QStringLiteral("?"));
        else
            source = QString::asprintf("drawn now in %.1fs", double(timer.nsecsElapsed()) / 1e9);

        const std::optional<EncodedCard> encoded = encodeCardJPEG(*picture);
        if (!encoded) {
            console.print(label + QStringLiteral(": no JPEG"));
            ++failures;
            continue;
        }
        // The file is named after the card's kind, as "<kind>.jpg" inside DIR.
        const QString path = QDir(*folder).filePath(kind.rawValueString() + QStringLiteral(".jpg"));
        writeFileAtomically(path, encoded->jpeg, lcKorvel());
        // Pieced together: a page's name may hold "%1" and the like.
        console.print(label + QStringLiteral(": ") + QString::number(picture->width()) + QLatin1Char('x')
            + QString::number(picture->height()) + QStringLiteral("  ") + QString::number(encoded->jpeg.size() / 1024)
            + QStringLiteral(" KB  q=") + QString::number(encoded->quality, 'g', QLocale::FloatingPointShortest)
            + QStringLiteral("  ") + source + QStringLiteral("  -> ") + path);
    }
    // One failed card is enough for exit 1, though every other card is still written.
    co_return failures > 0 ? 1 : 0;
}

} // namespace korvel::CLI
