#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/ImmichClient.h"
#include "TessiroKorvel/sources/ImmichKeyStore.h"

#include <QImage>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The cards' pictures from the photo server: a random sample of the photos the
// settings choose, landscape ones first when preferred and the ones shown
// lately last, downloaded and decoded one at a time until there are enough.
// It remembers, for the life of the program only, which photos the latest
// pick chose and which were shown lately. Main thread; the object may go away
// while a pick runs, which then ends with what it has.
class ImmichPictures
{
public:
    struct Pick
    {
        std::vector<QImage> pictures;
        std::optional<QString> problem; // "Immich: …", shown with the run's notes
    };

    static constexpr int shownLatelyKept = 150;
    static constexpr qint64 largestOriginal = 80'000'000; // bytes; a larger file comes as the full-size rendition

    ImmichPictures(std::shared_ptr<HttpClient> http, ImmichKeyStore keys);

    // The command line's key, used for every server in place of the stored one.
    void setKeyOverride(std::optional<QString> key) { m_keyOverride = std::move(key); }

    // The client of the settings' server with its key; none without either.
    std::optional<ImmichClient> clientFromSettings(const DashSettings& settings) const;
    // The filter of the settings' choice; none when nothing is chosen.
    static std::optional<Json> immichSearchFilters(const DashSettings& settings);
    // The usable photos of a reply, in the order they are tried.
    std::vector<ImmichClient::Asset> immichCandidates(
        const std::vector<ImmichClient::Asset>& assets, bool landscape) const;

    QCoro::Task<Pick> pickImmichPictures(int wanted, DashSettings settings, int longest);
    // Bytes to a picture, off the main thread.
    static QCoro::Task<std::optional<QImage>> decodeImmichPicture(QByteArray bytes, int longest, int floor);

    const std::vector<QString>& immichLastPick() const { return m_state->lastPick; }
    const std::deque<QString>& immichShownLately() const { return m_state->shownLately; }

private:
    struct State
    {
        std::vector<QString> lastPick;
        std::deque<QString> shownLately;
    };

    std::shared_ptr<HttpClient> m_http;
    ImmichKeyStore m_keys;
    std::optional<QString> m_keyOverride;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace korvel
