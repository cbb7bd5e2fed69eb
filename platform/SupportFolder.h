#pragma once

#include <QString>

namespace korvel {

// The program's own data folder: "$XDG_DATA_HOME/Tessiro Korvel", or
// "Tessiro Korvel-Sandbox" for a test copy, so a test copy never touches the real files.
class SupportFolder
{
public:
    static QString folderName(bool sandbox);

    // Under the user's data directory ($XDG_DATA_HOME, else ~/.local/share).
    explicit SupportFolder(bool sandbox = false);
    // A folder at an explicit location (tests, tools).
    static SupportFolder at(const QString& path);

    // The folder's path, created with its parents when missing. A failure to create is
    // not reported here: the later read or write in it fails and reports in its own way.
    QString path() const;
    // A file inside the folder (the folder is created, the file is not).
    QString filePath(const QString& fileName) const;
    // A sub-folder, created when missing, failures ignored as for path().
    QString subfolder(const QString& name) const;

private:
    struct AtPath
    {
    };
    SupportFolder(AtPath, const QString& path);
    QString m_path;
};

} // namespace korvel
