#pragma once

#include <QString>

namespace korvel {

// A program's own data folder. The program names it, so a test copy can keep one
// apart from the real one and never touch the real files.
class SupportFolder
{
public:
    // The folder `name` in the user's data directory ($XDG_DATA_HOME, else ~/.local/share).
    static SupportFolder inDataHome(const QString& name);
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
    explicit SupportFolder(const QString& path);
    QString m_path;
};

} // namespace korvel
