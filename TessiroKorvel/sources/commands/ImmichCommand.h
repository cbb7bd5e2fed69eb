#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/sources/ImmichPictures.h"
#include "platform/Clock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel {

// The command line's "immich [pick DIR [N]]": a report of the settings' photo
// server as the cards see it (server, user, albums, people, the choice and how
// many photos match) and, with "pick", two rounds of the cards' picture choice
// written into DIR as "immich-<round>-<n>.jpg", so that the choice rules can be
// watched at work. Changes no setting and no key. Main thread.
class ImmichCommand
{
public:
    using Print = std::function<void(const QString& line)>;
    // The command line's write test: the folder ready to write into, or none
    // after it printed why not.
    using WritableFolder = std::function<std::optional<QString>(const QString& path)>;

    ImmichCommand(std::shared_ptr<ImmichPictures> pictures, std::shared_ptr<Clock> clock, Print print,
        WritableFolder writableFolder);

    // `words` are the positional words, "immich" first. 0 after the report (and
    // the rounds), 1 on a server error, without server or key, or when DIR
    // cannot be written, 2 for a count of pictures outside 1 to 50.
    QCoro::Task<int> run(DashSettings settings, QStringList words);

    static constexpr int maxPictures = 50;

private:
    std::shared_ptr<ImmichPictures> m_pictures;
    std::shared_ptr<Clock> m_clock;
    Print m_print;
    WritableFolder m_writableFolder;
};

} // namespace korvel
