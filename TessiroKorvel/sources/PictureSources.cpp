/*
 * Sends a picture request to the source chosen in the settings and wraps the outcome as Loaded:
 * pictures, or no pictures with a problem line. Folder and album loads run on the Qt thread pool
 * and are awaited here; the photo server's pick handles its own waiting.
 */
#include "TessiroKorvel/sources/PictureSources.h"

#include "TessiroKorvel/sources/PictureFolder.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace korvel {

PictureSources::PictureSources(std::shared_ptr<ImmichPictures> immich, PicturesLibrary library)
    : m_immich(std::move(immich))
    , m_library(std::move(library))
{
}

QCoro::Task<PictureSources::Loaded> PictureSources::loadSourcePictures(int wanted, DashSettings settings, int largest)
{
    // A wanted count of zero or less asks for nothing and reports no problem.
    if (wanted < 1)
        co_return Loaded {};
    switch (settings.imageSource.value()) {
    case ImageSourceKind::none:
        co_return Loaded {};
    case ImageSourceKind::folder: {
        if (!settings.imageFolder)
            co_return Loaded { {}, QStringLiteral("No picture folder chosen in Sources › Pictures.") };
        // Named, not a temporary of the co_await: GCC 12 destroys those twice.
        QFuture<std::optional<std::vector<QImage>>> loading = QtConcurrent::run(
            [settings, largest, wanted] { return PictureFolder::loadFolderPictures(settings, largest, wanted); });
        // The lambda holds its own copies of settings, largest and wanted, because it runs on a
        // pool thread while this coroutine is suspended.
        const std::optional<std::vector<QImage>> pictures = co_await loading;
        // nullopt means the folder could not be read, so the user is asked to choose it again. An
        // empty list means the folder was read but nothing decoded.
        if (!pictures)
            co_return Loaded { {},
                QStringLiteral("Choose the picture folder again in Sources › Pictures, so Korvel may read it.") };
        if (pictures->empty())
            co_return Loaded { {}, QStringLiteral("No pictures could be loaded from the chosen folder.") };
        co_return Loaded { *pictures, std::nullopt };
    }
    case ImageSourceKind::photosAlbum: {
        if (!settings.photosAlbumID)
            co_return Loaded { {}, QStringLiteral("No Pictures album chosen in Sources › Pictures.") };
        // The library is captured by value, so the pool thread never touches this object, which
        // may be destroyed during the wait.
        QFuture<std::vector<QImage>> loading = QtConcurrent::run(
            [library = m_library, album = *settings.photosAlbumID, wanted] { return library.pictures(album, wanted); });
        std::vector<QImage> pictures = co_await loading;
        if (pictures.empty())
            co_return Loaded { {}, QStringLiteral("No pictures could be loaded from the chosen album.") };
        co_return Loaded { std::move(pictures), std::nullopt };
    }
    case ImageSourceKind::immich: {
        // The shared pointer is copied to a local, so the photo server object stays alive across
        // the await even if this object goes away.
        const std::shared_ptr<ImmichPictures> immich = m_immich;
        ImmichPictures::Pick pick = co_await immich->pickImmichPictures(wanted, std::move(settings), largest);
        co_return Loaded { std::move(pick.pictures), std::move(pick.problem) };
    }
    }
    // Reached only for a kind outside the listed cases.
    co_return Loaded {};
}

} // namespace korvel
