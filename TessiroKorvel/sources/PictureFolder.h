#pragma once

#include "TessiroKorvel/model/DashSettings.h"

#include <QImage>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace korvel {

// A folder of pictures as the cards see it: the picture files in it and its
// subfolders (hidden ones left out, symbolic links to folders not followed),
// picked at random and decoded no larger than the cards need. The folder is
// the stored path; the bookmark a Mac kept beside it is left alone. Nothing
// here fails or logs: unreadable, undecodable and too small files are passed
// over. Synchronous, on any thread.
struct PictureFolder
{
    static constexpr int listLimit = 5000;
    // Longer side, in pixels, below which a picture is too small for a card.
    static constexpr int cardFloor = 1200;

    // Lower-case file name extensions that count as pictures; contents are not looked at.
    static const std::set<QString>& extensions();

    // A leading "~" stands for the home folder.
    static QString expandedPath(const QString& path);
    // The picture files below `folder`, in the file system's order, at most `limit`.
    static std::vector<QString> listFolderPictureFiles(const QString& folder, int limit);
    // How many pictures the settings' folder holds (at most the list limit); none
    // without a folder or when it cannot be read.
    static std::optional<int> countFolderPictures(const DashSettings& settings);
    // Up to `wanted` pictures of the settings' folder, a fresh random choice each
    // call, none under the floor; none without a folder or when it cannot be read.
    static std::optional<std::vector<QImage>> loadFolderPictures(const DashSettings& settings, int largest, int wanted);
};

} // namespace korvel
