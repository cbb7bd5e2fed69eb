/*
 * Implements the "render" command and two helpers other commands use: proving a folder can be
 * written, and reading a strict whole number. render checks the word count, resolves and probes
 * the folder, picks the moment from "--at", gathers a snapshot for the active card kinds, lets
 * "--dark" override its evening flag, then draws the deck and writes each card's JPEG atomically
 * with one printed line per card. A failed write sets the status to 1, but the loop still goes on
 * to the remaining cards.
 */
#include "TessiroKorvel/cli/RenderCommands.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/model/KorvelLog.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

namespace korvel::CLI {

std::optional<QString> checkWritableFolder(Console& console, const QString& path)
{
    QString expanded = path;
    // Only "~" alone or "~/…" is expanded: "~/out" becomes the home path plus "/out", while
    // "~name" stays a literal relative path.
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    const QString folder = QDir(expanded).absolutePath();
    // An empty path counts as unwritable; mkpath also makes any missing parent folders.
    bool written = !expanded.isEmpty() && QDir().mkpath(folder);
    if (written) {
        // Creating and then removing a real file proves the process may write there, which the
        // folder merely existing would not.
        QFile probe(QDir(folder).filePath(QStringLiteral(".korvel-write-test")));
        written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (written) {
            probe.close();
            probe.remove();
        }
    }
    if (!written) {
        // An empty path has no absolute form worth showing, so the text as typed is printed
        // instead.
        console.print(QStringLiteral("error: can't write to ") + (expanded.isEmpty() ? path : folder));
        return std::nullopt;
    }
    return folder;
}

std::optional<int> parseInteger(const QString& text)
{
    // Only ASCII digits: toInt() alone would also take blanks around the number.
    QStringView digits(text);
    // One leading sign is skipped only for the digit check: "+" alone leaves nothing and gives
    // none, and "+-5" fails on the "-".
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // toInt on the full text applies the sign and catches overflow: "99999999999" passes the digit
    // check, but ok comes back false, so the result is none.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

namespace {

// "--at HOUR": today at that hour, else now.
Moment renderMoment(const AppModel& model, const std::optional<QString>& at)
{
    const Moment now = model.now();
    if (!at)
        return now;
    // A non-number or an hour outside 0…23 falls back to now instead of failing; "--at 7" gives
    // today at 07:00:00, and if settingTime gives none, now is used as well.
    const std::optional<int> hour = parseInteger(*at);
    if (!hour || *hour < 0 || *hour > 23)
        return now;
    return model.calendar().settingTime(now, *hour, 0, 0).value_or(now);
}

QString weatherText(const DashSnapshot& snapshot)
{
    if (!snapshot.weather)
        return QStringLiteral("none");
    const WeatherReport& report = *snapshot.weather;
    return report.placeName + QLatin1Char(' ') + degreesText(report.temperature) + QStringLiteral(" from ")
        + (report.fromApple ? QStringLiteral("Apple Weather") : QStringLiteral("Open-Meteo"));
}

QString qualityText(double quality)
{
    // The shortest text that reads back to the same double, so 0.85 prints as "0.85" and not
    // "0.850000".
    return QString::number(quality, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QCoro::Task<int> render(CommandContext& context)
{
    Console& console = context.console;
    const CommandInput& input = context.input;
    if (input.words.size() < 2) {
        console.print(QStringLiteral("render DIR"));
        co_return 2;
    }
    const std::optional<QString> folder = checkWritableFolder(console, input.word(1));
    if (!folder)
        co_return 1;

    AppModel& model = context.model;
    const std::vector<CardKind> kinds = model.settings().activeCardKinds();
    const Moment moment = renderMoment(model, input.option(QStringLiteral("--at")));
    DashSnapshot snapshot
        = co_await model.updates().gatherSnapshot(kinds, moment, std::nullopt, input.flag(QStringLiteral("--sample")));
    if (const std::optional<QString> dark = input.option(QStringLiteral("--dark")))
        snapshot.evening = *dark == QLatin1String("on");

    for (const QString& note : snapshot.notes)
        console.print(QStringLiteral("note: ") + note);
    console.print(QStringLiteral("events: %1  weather: %2  after dark: %3")
                      .arg(snapshot.events.size())
                      .arg(weatherText(snapshot),
                          snapshot.isEvening(model.calendar()) ? QStringLiteral("true") : QStringLiteral("false")));

    // Started after the snapshot is gathered, so the printed time covers drawing and writing only.
    QElapsedTimer timer;
    timer.start();
    const DrawnDeck deck = model.drawCards(kinds, snapshot);
    for (const QString& note : deck.notes)
        console.print(QStringLiteral("note: ") + note);

    int status = 0;
    for (const DrawnCard& card : deck.cards) {
        const QString path = QDir(*folder).filePath(card.kind.rawValueString() + QStringLiteral(".jpg"));
        if (!writeFileAtomically(path, card.jpeg, lcKorvel())) {
            console.print(QStringLiteral("error: couldn't write ") + path);
            status = 1;
            continue;
        }
        QBuffer buffer;
        buffer.setData(card.jpeg);
        // The dimensions are read back from the encoded JPEG bytes, not taken from the card.
        const QSize size = QImageReader(&buffer, "jpeg").size();
        // The KB figure is integer division, so 1,500 bytes prints as 1.
        console.print(QStringLiteral("%1: %2x%3  %4 KB  q=%5  -> %6")
                          .arg(card.kind.rawValueString())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(card.jpeg.size() / 1024)
                          .arg(qualityText(card.quality), path));
    }
    console.print(
        QString::asprintf("rendered %d card(s) in %.2fs", int(deck.cards.size()), double(timer.nsecsElapsed()) / 1e9));
    co_return status;
}

} // namespace korvel::CLI
