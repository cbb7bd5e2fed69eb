/*
 * Runs the "immich" command-line check and prints its findings through the print callback only. It
 * shows the server and its version, the signed-in user, up to 15 albums and 15 people with their
 * full counts, and what the settings choose with the number of matching photos. With "pick DIR N"
 * it then picks N pictures in two timed rounds and writes each as a JPEG into the folder. The
 * status is 2 for a bad count, 1 without a client, when a required request fails or the folder is
 * refused, and 0 otherwise.
 */
#include "TessiroKorvel/sources/commands/ImmichCommand.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

namespace korvel {

namespace {

// Caps how many album and people names are printed; the counts printed beside them are always the
// full sizes.
constexpr int listedAtMost = 15;

QString choiceSummary(const DashSettings& settings)
{
    // Every photo outranks any other choice; otherwise the chosen parts are joined with "; ",
    // which is empty when nothing is chosen.
    if (settings.immichAll)
        return QStringLiteral("every photo");
    QStringList parts;
    if (settings.immichFavorites)
        parts << QStringLiteral("favorites");
    const auto names = [](const std::vector<ImmichChoice>& choices) {
        QStringList list;
        for (const ImmichChoice& choice : choices)
            list << choice.name;
        return list.join(QStringLiteral(", "));
    };
    if (!settings.immichAlbums.empty())
        parts << QStringLiteral("albums ") + names(settings.immichAlbums);
    if (!settings.immichPeople.empty())
        parts << QStringLiteral("people ") + names(settings.immichPeople);
    if (!settings.immichPhotoIDs.empty())
        parts << QStringLiteral("%1 picked photo(s)").arg(settings.immichPhotoIDs.size());
    return parts.join(QStringLiteral("; "));
}

// A decimal integer with an optional sign; anything else counts as 3.
int pictureCount(const QStringList& words)
{
    // words[3] is N in "immich pick DIR N"; "immich pick DIR" alone, or a fourth word such as "x",
    // picks 3.
    if (words.size() < 4)
        return 3;
    bool ok = false;
    const int count = words[3].toInt(&ok, 10);
    return ok ? count : 3;
}

} // namespace

ImmichCommand::ImmichCommand(
    std::shared_ptr<ImmichPictures> pictures, std::shared_ptr<Clock> clock, Print print, WritableFolder writableFolder)
    : m_pictures(std::move(pictures))
    , m_clock(std::move(clock))
    , m_print(std::move(print))
    , m_writableFolder(std::move(writableFolder))
{
}

QCoro::Task<int> ImmichCommand::run(DashSettings settings, QStringList words)
{
    // Everything used after a wait is held here: the command may outlive its caller's object.
    const std::shared_ptr<ImmichPictures> pictures = m_pictures;
    const std::shared_ptr<Clock> clock = m_clock;
    const Print print = m_print;
    const WritableFolder writableFolder = m_writableFolder;

    // "pick" counts only with a folder word after it; "immich pick" alone just lists.
    const bool picking = words.size() >= 3 && words[1] == QLatin1String("pick");
    const int wanted = pictureCount(words);
    // The count is checked before any request, so 0 or maxPictures + 1 returns 2 without
    // contacting the server.
    if (picking && (wanted < 1 || wanted > maxPictures)) {
        print(QStringLiteral("error: immich pick DIR N takes 1 to %1 pictures").arg(maxPictures));
        co_return 2;
    }

    const std::optional<ImmichClient> client = pictures->clientFromSettings(settings);
    if (!client) {
        print(QStringLiteral("error: no Immich server, or no key for it (sign in in Sources › Pictures)"));
        co_return 1;
    }

    // The required steps share this: each catch stores the exception, and the check after the try
    // ends the task through failed with status 1.
    std::exception_ptr failure;
    const auto failed = [&] {
        print(QStringLiteral("error: ") + ImmichClient::describe(failure));
        return 1;
    };

    // The version is the first request; a failure here stops before anything about the server is
    // printed.
    ImmichClient::Version version;
    try {
        version = co_await client->version();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failed();
    print(QStringLiteral("server: ") + client->base.toString(QUrl::FullyEncoded) + QStringLiteral("  Immich ")
        + version.dotted());

    try {
        const ImmichClient::User user = co_await client->me();
        print(QStringLiteral("signed in as: ") + user.name);
    } catch (const std::exception&) {
        // a key without the right to read its user still shows the rest
    }

    std::vector<ImmichClient::Album> albums;
    try {
        albums = co_await client->albums();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failed();
    QStringList albumTexts;
    // Only the first 15 albums are named, but the count printed is albums.size().
    for (std::size_t i = 0; i < albums.size() && i < std::size_t(listedAtMost); ++i)
        albumTexts << QStringLiteral("%1 (%2)").arg(albums[i].albumName).arg(albums[i].assetCount);
    print(QStringLiteral("%1 album(s) with photos: ").arg(albums.size()) + albumTexts.join(QStringLiteral(", ")));

    std::vector<ImmichClient::Person> people;
    try {
        people = co_await client->people();
    } catch (const std::exception&) {
        people.clear(); // as if the server had named nobody
    }
    QStringList names;
    for (std::size_t i = 0; i < people.size() && i < std::size_t(listedAtMost); ++i)
        names << people[i].name;
    print(QStringLiteral("%1 named people: ").arg(people.size()) + names.join(QStringLiteral(", ")));

    // No filter means the settings choose nothing, so the statistics request is skipped and only
    // "nothing yet" is printed.
    const std::optional<Json> filter = ImmichPictures::immichSearchFilters(settings);
    if (!filter) {
        print(QStringLiteral("chosen: nothing yet"));
    } else {
        print(QStringLiteral("chosen: ") + choiceSummary(settings) + QStringLiteral("  landscape first: ")
            + (settings.immichLandscape ? QStringLiteral("true") : QStringLiteral("false")));
        qint64 matching = 0;
        try {
            matching = co_await client->statistics(*filter);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (failure)
            co_return failed();
        print(QStringLiteral("matching photos: %1").arg(matching));
    }

    if (!picking)
        co_return 0;
    // An unusable folder ends with status 1; nothing is printed for it here.
    const std::optional<QString> folder = writableFolder(words[2]);
    if (!folder)
        co_return 1;
    // The same pick runs twice with the same settings; each round is timed with the injected clock
    // and printed with the IDs immichLastPick holds after it.
    for (int round = 1; round <= 2; ++round) {
        const Clock::TimePoint start = clock->now();
        const ImmichPictures::Pick pick = co_await pictures->pickImmichPictures(wanted, settings, 3840);
        const double seconds = std::chrono::duration<double>(clock->now() - start).count();
        if (pick.problem)
            print(QStringLiteral("note: ") + *pick.problem);
        QStringList ids(pictures->immichLastPick().begin(), pictures->immichLastPick().end());
        print(QString::asprintf("round %d: %d picture(s) in %.1fs: ", round, int(pick.pictures.size()), seconds)
            + ids.join(QLatin1Char(' ')));
        for (std::size_t i = 0; i < pick.pictures.size(); ++i) {
            const QImage& picture = pick.pictures[i];
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // A picture that fails to encode as JPEG is skipped with no line printed for it.
            if (!picture.save(&buffer, "JPEG", 80))
                continue;
            // Files are numbered from 1 within each round: round 2's third picture is
            // immich-2-3.jpg.
            const QString path = QDir(*folder).filePath(QStringLiteral("immich-%1-%2.jpg").arg(round).arg(i + 1));
            QSaveFile file(path);
            // Without commit, QSaveFile drops what was written when it is destroyed, so a short
            // write leaves no partial file at the path.
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                file.commit(); // a failed write is not reported; the line below still names the file
            print(QStringLiteral("  %1x%2 -> %3").arg(picture.width()).arg(picture.height()).arg(path));
        }
    }
    co_return 0;
}

} // namespace korvel
