/*
 * Finds picture files under a folder and loads a random subset of them. Both the count and the
 * loader go through readableFolder, which expands "~" and checks the folder. Then
 * listFolderPictureFiles walks it recursively, keeping files whose lower-cased suffix is in
 * extensions, up to listLimit.
 */
#include "TessiroKorvel/sources/PictureFolder.h"

#include "TessiroKorvel/sources/ScaledPicture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <random>

namespace korvel {

namespace {

std::optional<QString> readableFolder(const DashSettings& settings)
{
    // No folder setting, and a folder that is not a readable directory, both give nullopt.
    if (!settings.imageFolder)
        return std::nullopt;
    const QString path = PictureFolder::expandedPath(*settings.imageFolder);
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    return path;
}

} // namespace

const std::set<QString>& PictureFolder::extensions()
{
    // The set is built on the first call and shared by every later one.
    static const std::set<QString> known { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("webp") };
    return known;
}

QString PictureFolder::expandedPath(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // "~/Photos" becomes the home path plus "/Photos"; "~user" and a "~" anywhere else are left as
    // they are.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

std::vector<QString> PictureFolder::listFolderPictureFiles(const QString& folder, int limit)
{
    std::vector<QString> files;
    if (limit <= 0)
        return files;
    // Without QDir::Hidden the iterator neither lists hidden files nor enters hidden folders.
    QDirIterator entries(expandedPath(folder), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // suffix() is what follows the last dot, so "a.tar.JPG" counts as jpg. A file with no dot
        // has an empty suffix and never matches.
        if (extensions().contains(entries.fileInfo().suffix().toLower()))
            files.push_back(path);
        // The limit counts kept pictures, not entries visited, so a large folder with few pictures
        // is still walked to its end.
        if (int(files.size()) >= limit)
            break;
    }
    return files;
}

std::optional<int> PictureFolder::countFolderPictures(const DashSettings& settings)
{
    const std::optional<QString> folder = readableFolder(settings);
    if (!folder)
        return std::nullopt;
    return int(listFolderPictureFiles(*folder, listLimit).size());
}

std::optional<std::vector<QImage>> PictureFolder::loadFolderPictures(
    const DashSettings& settings, int largest, int wanted)
{
    const std::optional<QString> folder = readableFolder(settings);
    if (!folder)
        return std::nullopt;
    // The whole list is shuffled before any decoding, so the choice spreads over the folder rather
    // than the first files found.
    std::vector<QString> files = listFolderPictureFiles(*folder, listLimit);
    std::random_device source;
    std::mt19937 generator(source());
    std::shuffle(files.begin(), files.end(), generator);
    std::vector<QImage> pictures;
    for (const QString& file : files) {
        // Files that fail to decode or fall under cardFloor are passed over and the next file is
        // tried, so up to wanted pictures come back while files last.
        if (int(pictures.size()) >= wanted)
            break;
        if (std::optional<QImage> picture = ScaledPicture::fromFile(file, largest, cardFloor))
            pictures.push_back(std::move(*picture));
    }
    return pictures;
}

} // namespace korvel
