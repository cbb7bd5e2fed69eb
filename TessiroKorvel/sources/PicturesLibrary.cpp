/*
 * Treats a Pictures folder as a set of albums: each readable folder directly inside it is one
 * album. Albums are counted and loaded through PictureFolder's listing and ScaledPicture's
 * decoder. Every call reads the disk again. albumFolder is the one gate that turns a stored album
 * id into a path.
 */
#include "TessiroKorvel/sources/PicturesLibrary.h"

#include "TessiroKorvel/sources/PictureFolder.h"
#include "TessiroKorvel/sources/ScaledPicture.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <random>

namespace korvel {

PicturesLibrary::PicturesLibrary(QString folder)
    : m_folder(std::move(folder))
{
}

QString PicturesLibrary::userPicturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

bool PicturesLibrary::hasAccess() const
{
    const QFileInfo info(m_folder);
    // The execute bit is required too, because without it a directory's names can be listed but
    // its entries cannot be opened.
    return !m_folder.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

std::optional<QString> PicturesLibrary::albumFolder(const QString& albumId) const
{
    // The id comes from the settings file: a name with a slash, "." or ".." would
    // reach outside the Pictures folder.
    if (albumId.isEmpty() || albumId == QLatin1String(".") || albumId == QLatin1String("..")
        || albumId.contains(QLatin1Char('/')) || albumId.startsWith(QLatin1Char('.')) || !hasAccess())
        return std::nullopt;
    // Past the checks above, the id is a single visible name, so the path always lies one level
    // inside the folder.
    const QString path = QDir(m_folder).filePath(albumId);
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    return path;
}

std::vector<PicturesLibrary::Album> PicturesLibrary::albums() const
{
    std::vector<Album> albums;
    if (!hasAccess())
        return albums;
    const QDir root(m_folder);
    // QDir returns the names sorted, but the collator below sets the final order.
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::optional<QString> folder = albumFolder(name);
        if (!folder)
            continue;
        const int count = int(PictureFolder::listFolderPictureFiles(*folder, PictureFolder::listLimit).size());
        // Empty folders are not listed, and neither are folders albumFolder rejects, such as
        // hidden ones. id and title are both the folder name.
        if (count > 0)
            albums.push_back({ name, name, count });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps QDir's order for titles the collator finds equal, such as names that
    // differ only in case.
    std::stable_sort(albums.begin(), albums.end(),
        [&](const Album& a, const Album& b) { return collator.compare(a.title, b.title) < 0; });
    return albums;
}

std::vector<QImage> PicturesLibrary::pictures(const QString& albumId, int wanted) const
{
    std::vector<QImage> pictures;
    const std::optional<QString> folder = albumFolder(albumId);
    if (!folder || wanted < 1)
        return pictures;
    std::vector<QString> files = PictureFolder::listFolderPictureFiles(*folder, PictureFolder::listLimit);
    std::random_device source;
    std::mt19937 generator(source());
    std::shuffle(files.begin(), files.end(), generator);
    // The pick is cut to wanted before decoding. Asking for 5 from 100 files, where one of the
    // five fails to decode, gives 4 pictures.
    files.resize(std::min(files.size(), std::size_t(wanted)));
    for (const QString& file : files) {
        // A floor of 0 accepts any size, and each picture is made at albumLargest whatever the
        // caller's cards need.
        if (std::optional<QImage> picture = ScaledPicture::fromFile(file, albumLargest, 0))
            pictures.push_back(std::move(*picture));
    }
    return pictures;
}

} // namespace korvel
