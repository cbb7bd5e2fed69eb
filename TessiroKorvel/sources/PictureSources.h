#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/sources/ImmichPictures.h"
#include "TessiroKorvel/sources/PicturesLibrary.h"

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The one way the update run asks for pictures: from the source the settings
// choose (a folder, an album of the Pictures folder, the photo server), up to
// the number wanted, with the one-line problem that names the settings page
// to mend it when none came. Folder and album pictures are decoded off the
// main thread; the photo server's pick keeps its own memory of what it showed.
// Main thread; the object may go away while a load runs.
class PictureSources
{
public:
    struct Loaded
    {
        std::vector<QImage> pictures;
        std::optional<QString> problem; // shown with the run's notes
    };

    PictureSources(std::shared_ptr<ImmichPictures> immich, PicturesLibrary library);

    // `largest` is the longer side the cards need (3840 or 2048 pixels); album
    // pictures always come at the library's own size.
    QCoro::Task<Loaded> loadSourcePictures(int wanted, DashSettings settings, int largest);

    const std::shared_ptr<ImmichPictures>& immich() const { return m_immich; }
    const PicturesLibrary& library() const { return m_library; }

private:
    std::shared_ptr<ImmichPictures> m_immich;
    PicturesLibrary m_library;
};

} // namespace korvel
