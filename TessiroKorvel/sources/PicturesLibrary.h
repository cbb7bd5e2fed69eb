#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace korvel {

// The user's Pictures folder as a photo library: each folder directly inside
// it is an album (the pictures in it and its subfolders), and having access
// is being able to read it. The settings keep an album as its folder's name,
// which must name a folder directly inside, never a way out of it.
// Synchronous, on any thread; nothing is remembered between calls.
class PicturesLibrary
{
public:
    struct Album
    {
        QString id; // the folder's name inside the Pictures folder
        QString title;
        int count = 0; // pictures in it, at most the folder list's limit
        bool operator==(const Album&) const = default;
    };

    // Pictures from an album are made this large, whatever the cards ask for.
    static constexpr int albumLargest = 3840;

    explicit PicturesLibrary(QString folder);
    // The desktop's Pictures folder (XDG_PICTURES_DIR of the user's
    // user-dirs.dirs, as `xdg-user-dir PICTURES` reads it).
    static QString userPicturesFolder();

    const QString& folder() const { return m_folder; }
    bool hasAccess() const;
    // The albums that hold pictures, by title (case-insensitive, in the
    // user's language); empty without access.
    std::vector<Album> albums() const;
    // Up to `wanted` pictures of one album, a fresh random choice each call; a
    // picture that cannot be made is not replaced by another. Empty without
    // access or without such an album.
    std::vector<QImage> pictures(const QString& albumId, int wanted) const;

private:
    std::optional<QString> albumFolder(const QString& albumId) const;

    QString m_folder;
};

} // namespace korvel
