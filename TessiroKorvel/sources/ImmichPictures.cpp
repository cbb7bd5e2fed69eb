/*
 * Chooses pictures to display from the photo server. The settings give a client and a search
 * filter, randomAssets brings a sample, immichCandidates ranks it, and each candidate is
 * downloaded and decoded until enough pictures are in hand. Shared State holds the last pick and a
 * bounded list of recently shown ids, which moves those ids toward the back of later rankings.
 * Each download tries the original, then the fullsize and preview renditions, and decoding runs
 * off the calling thread. A setup or search failure ends the pick with a problem sentence instead
 * of an exception.
 */
#include "TessiroKorvel/sources/ImmichPictures.h"

#include "TessiroKorvel/sources/ScaledPicture.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <random>
#include <set>

#include <qcoro/qcorofuture.h>

namespace korvel {

namespace {

// The smallest long side, in pixels, a picture must have. It is used when ranking and as the
// decode floor for originals and fullsize renditions.
constexpr int cardFloor = 1200;

const Json& baseFilter()
{
    // Every filter limits the results to images on the timeline; the user's choices are added
    // under "or".
    static const Json filter { { "type", { { "eq", "IMAGE" } } }, { "visibility", { { "eq", "timeline" } } } };
    return filter;
}

template <class T> void shuffle(std::vector<T>& values)
{
    // Seeded fresh from random_device on each call, so the order differs from one pick to the
    // next.
    std::random_device source;
    std::mt19937 generator(source());
    std::shuffle(values.begin(), values.end(), generator);
}

} // namespace

ImmichPictures::ImmichPictures(std::shared_ptr<HttpClient> http, ImmichKeyStore keys)
    : m_http(std::move(http))
    , m_keys(std::move(keys))
{
}

std::optional<ImmichClient> ImmichPictures::clientFromSettings(const DashSettings& settings) const
{
    if (!settings.immichServer)
        return std::nullopt;
    const QUrl base(*settings.immichServer, QUrl::StrictMode);
    // A setting that doesn't parse, or that names no host, gives no client.
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    // m_keyOverride, when set, replaces the stored key entirely.
    const std::optional<QString> key = m_keyOverride ? m_keyOverride : m_keys.savedKey(*settings.immichServer);
    if (!key)
        return std::nullopt;
    // The client carries the key only, with no bearer token.
    return ImmichClient { m_http, base, key, {} };
}

std::optional<Json> ImmichPictures::immichSearchFilters(const DashSettings& settings)
{
    // "All" takes precedence over every other choice.
    if (settings.immichAll)
        return baseFilter();
    Json conditions = Json::array();
    if (settings.immichFavorites)
        conditions.push_back(Json { { "isFavorite", { { "eq", true } } } });
    const auto ids = [](const std::vector<ImmichChoice>& choices) {
        Json list = Json::array();
        for (const ImmichChoice& choice : choices)
            list.push_back(choice.id.toStdString());
        return list;
    };
    if (!settings.immichAlbums.empty())
        conditions.push_back(Json { { "albumIds", { { "any", ids(settings.immichAlbums) } } } });
    if (!settings.immichPeople.empty())
        conditions.push_back(Json { { "personIds", { { "any", ids(settings.immichPeople) } } } });
    // The copy is shuffled so that with more than 200 chosen photos, each request carries a
    // different random 200; 350 chosen ids give 200 of them.
    std::vector<QString> photos = settings.immichPhotoIDs;
    shuffle(photos);
    for (std::size_t i = 0; i < std::min<std::size_t>(photos.size(), 200); ++i)
        conditions.push_back(Json { { "id", { { "eq", photos[i].toStdString() } } } });
    // With nothing chosen there is no filter, and the caller reports that instead of searching
    // everything.
    if (conditions.empty())
        return std::nullopt;
    Json filter = baseFilter();
    filter["or"] = std::move(conditions);
    return filter;
}

std::vector<ImmichClient::Asset> ImmichPictures::immichCandidates(
    const std::vector<ImmichClient::Asset>& assets, bool landscape) const
{
    struct Candidate
    {
        // Points into assets, which outlives the sort; copies are made only at the end.
        const ImmichClient::Asset* asset;
        int rank;
        std::size_t position;
    };
    const std::set<QString> lately(m_state->shownLately.begin(), m_state->shownLately.end());
    std::vector<Candidate> candidates;
    std::set<QString> seen;
    for (const ImmichClient::Asset& asset : assets) {
        if (asset.type != QLatin1String("IMAGE"))
            continue;
        const std::optional<QSize> size = asset.pixelSize();
        // Known sizes below cardFloor are dropped. An asset of unknown size stays, and decoding
        // checks it later.
        if (size && std::max(size->width(), size->height()) < cardFloor)
            continue;
        // A duplicate id keeps only its first occurrence.
        if (!seen.insert(asset.id).second)
            continue;
        const bool portrait = landscape && size && size->width() < size->height();
        // Rank 0 is a fit not shown lately, 1 was shown lately, 2 is a portrait on a landscape
        // screen, and 3 is both. position keeps the server's order within a rank.
        candidates.push_back({ &asset, (portrait ? 2 : 0) + (lately.contains(asset.id) ? 1 : 0), candidates.size() });
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.position < b.position;
    });
    std::vector<ImmichClient::Asset> ordered;
    ordered.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        ordered.push_back(*candidate.asset);
    return ordered;
}

QCoro::Task<std::optional<QImage>> ImmichPictures::decodeImmichPicture(QByteArray bytes, int longest, int floor)
{
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    QFuture<std::optional<QImage>> decoded = QtConcurrent::run(
        [bytes = std::move(bytes), longest, floor] { return ScaledPicture::fromBytes(bytes, longest, floor); });
    co_return co_await decoded;
}

QCoro::Task<ImmichPictures::Pick> ImmichPictures::pickImmichPictures(int wanted, DashSettings settings, int longest)
{
    // The local copy keeps the state alive across the awaits below.
    const std::shared_ptr<State> state = m_state;
    if (!settings.immichServer)
        co_return Pick { {}, QStringLiteral("Immich: no server chosen in Sources › Pictures.") };
    const std::optional<ImmichClient> client = clientFromSettings(settings);
    if (!client)
        co_return Pick { {},
            QStringLiteral("Immich: sign in again in Sources › Pictures (no key saved for this server).") };
    const std::optional<Json> filter = immichSearchFilters(settings);
    if (!filter)
        co_return Pick { {},
            QStringLiteral("Immich: choose favorites, albums, people or photos in Sources › Pictures.") };

    std::vector<ImmichClient::Asset> assets;
    std::exception_ptr failure;
    try {
        // Asks for four times as many as wanted, at least 12 and at most 60: wanted 2 gives 12, 5
        // gives 20 and 20 gives 60, leaving spares for rejects.
        assets = co_await client->randomAssets(*filter, std::min(std::max(4 * wanted, 12), 60));
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure)
        co_return Pick { {}, QStringLiteral("Immich: ") + ImmichClient::describe(failure) };
    if (assets.empty())
        co_return Pick { {}, QStringLiteral("Immich: no photos match the choices in Sources › Pictures.") };

    // Cleared only after a search succeeds, so an early return leaves the previous lastPick in
    // place.
    state->lastPick.clear();
    const std::vector<ImmichClient::Asset> candidates = immichCandidates(assets, settings.immichLandscape);
    Pick pick;
    for (const ImmichClient::Asset& asset : candidates) {
        if (int(pick.pictures.size()) >= wanted)
            break;
        enum class Source { original, fullsize, preview };
        for (Source source : { Source::original, Source::fullsize, Source::preview }) {
            // An original whose EXIF size exceeds largestOriginal is skipped; one of unknown size
            // is still tried.
            if (source == Source::original && asset.exifInfo && asset.exifInfo->fileSizeInByte
                && *asset.exifInfo->fileSizeInByte > largestOriginal)
                continue;
            QByteArray bytes;
            bool fetched = true;
            try {
                switch (source) {
                case Source::original:
                    bytes = co_await client->original(asset.id);
                    break;
                case Source::fullsize:
                    bytes = co_await client->thumbnail(asset.id, ImmichClient::ThumbSize::fullsize);
                    break;
                case Source::preview:
                    bytes = co_await client->thumbnail(asset.id, ImmichClient::ThumbSize::preview);
                    break;
                }
            } catch (const std::exception&) {
                fetched = false; // the next rendition may still come
            }
            if (!fetched)
                continue;
            const std::optional<QImage> picture
                = co_await decodeImmichPicture(std::move(bytes), longest, source == Source::preview ? 0 : cardFloor);
            if (picture) {
                pick.pictures.push_back(*picture);
                state->lastPick.push_back(asset.id);
                break;
            }
        }
    }
    // Each picked id moves to the back of shownLately, and the front entries are dropped while the
    // list is longer than shownLatelyKept, so the oldest go first.
    for (const QString& id : state->lastPick) {
        std::erase(state->shownLately, id);
        state->shownLately.push_back(id);
        while (state->shownLately.size() > std::size_t(shownLatelyKept))
            state->shownLately.pop_front();
    }
    // A search that found matches but gave no decodable picture still reports a problem.
    if (pick.pictures.empty())
        pick.problem = QStringLiteral("Immich: none of the matching photos could be downloaded.");
    co_return pick;
}

} // namespace korvel
