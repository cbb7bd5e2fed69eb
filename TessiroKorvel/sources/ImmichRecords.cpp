/*
 * Turns the photo server's JSON reply bodies into the client's record types. Each public reader
 * parses a body, then reads fields through JsonReader, which throws a JsonError naming the path of
 * the first missing or mistyped field. Lists go through one template that reads each element at
 * its index path. Counts, sizes and version parts use Int64Codec, so they accept any JSON number
 * that is a whole value within 64 bits. A reply either yields a whole record or throws; nothing
 * partial comes back.
 */
#include "TessiroKorvel/sources/ImmichClient.h"

#include "platform/JsonReader.h"

#include <cmath>
#include <limits>

namespace korvel {

namespace {

// A JSON number read as a signed 64-bit integer; a fraction or a number out of range fails.
struct Int64Codec
{
    // Three JSON number kinds are tried in turn. Each one that cannot be held falls through to the
    // dataCorrupted throw at the end, while a value that is not a number at all fails with
    // typeMismatch instead.
    static qint64 read(const Json& json, const JsonPath& path)
    {
        // An unsigned reading above the signed maximum, such as 2^63, cannot be held and is
        // refused.
        if (json.is_number_unsigned()) {
            const auto value = json.get<std::uint64_t>();
            if (value <= std::uint64_t(std::numeric_limits<qint64>::max()))
                return qint64(value);
        } else if (json.is_number_integer()) {
            return json.get<std::int64_t>();
        } else if (json.is_number_float()) {
            const double value = json.get<double>();
            // A float counts when it has no fraction and lies within about ±9.2e18, just inside
            // the 64-bit range. So 1024.0 reads as 1024, while 1024.5 and 1e19 both fail.
            if (std::trunc(value) == value && value >= -9.2e18 && value <= 9.2e18)
                return qint64(value);
        } else {
            throw JsonError::typeMismatch(path, "a number");
        }
        throw JsonError::dataCorrupted(path, "The number is not a whole number in range.");
    }
};

ImmichClient::Album readAlbum(const Json& json, const JsonPath& path)
{
    const JsonReader r(json, path);
    // assetCount is required, while shared may be absent.
    return { r.required<QString>("id"), r.required<QString>("albumName"), r.required<qint64, Int64Codec>("assetCount"),
        r.optional<bool>("shared") };
}

ImmichClient::Person readPerson(const Json& json, const JsonPath& path)
{
    const JsonReader r(json, path);
    return { r.required<QString>("id"), r.required<QString>("name"), r.required<bool>("isHidden") };
}

ImmichClient::Asset::Exif readExif(const Json& json, const JsonPath& path)
{
    const JsonReader r(json, path);
    return { r.optional<qint64, Int64Codec>("exifImageWidth"), r.optional<qint64, Int64Codec>("exifImageHeight"),
        r.optional<QString>("orientation"), r.optional<qint64, Int64Codec>("fileSizeInByte") };
}

ImmichClient::Asset readAsset(const Json& json, const JsonPath& path)
{
    const JsonReader r(json, path);
    ImmichClient::Asset asset;
    asset.id = r.required<QString>("id");
    asset.type = r.required<QString>("type");
    asset.originalFileName = r.optional<QString>("originalFileName");
    asset.originalMimeType = r.optional<QString>("originalMimeType");
    asset.width = r.optional<qint64, Int64Codec>("width");
    asset.height = r.optional<qint64, Int64Codec>("height");
    // exifInfo is read only when find() returns it; its fields then carry paths under exifInfo,
    // and each of them may itself be absent.
    if (const Json* exif = r.find("exifInfo"))
        asset.exifInfo = readExif(*exif, JsonPath(path, "exifInfo"));
    return asset;
}

// readOne is a template argument, so each element type gets its own reader at compile time. An
// element's error names its array index in the path.
template <class T, T (*readOne)(const Json&, const JsonPath&)>
std::vector<T> readList(const Json& json, const JsonPath& path)
{
    if (!json.is_array())
        throw JsonError::typeMismatch(path, "an array");
    std::vector<T> values;
    values.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i)
        values.push_back(readOne(json[i], JsonPath(path, i)));
    return values;
}

} // namespace

namespace immich {

// All three version parts, major, minor and patch, must be present as whole numbers.
ImmichClient::Version readVersion(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonReader r(json, JsonPath());
    return { r.required<qint64, Int64Codec>("major"), r.required<qint64, Int64Codec>("minor"),
        r.required<qint64, Int64Codec>("patch") };
}

ImmichClient::User readUser(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonReader r(json, JsonPath());
    return { r.required<QString>("id"), r.required<QString>("name") };
}

std::vector<ImmichClient::Album> readAlbums(const QByteArray& body)
{
    // Album and asset list replies are a bare JSON array at the root.
    return readList<ImmichClient::Album, readAlbum>(parseJson(body), JsonPath());
}

std::vector<ImmichClient::Person> readPeople(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonReader r(json, JsonPath());
    const Json* people = r.find("people");
    const JsonPath root;
    const JsonPath at(root, "people");
    // A present but unusable people value reports valueNotFound and an absent key reports
    // keyNotFound, so the message tells the two apart.
    if (!people)
        throw r.contains("people") ? JsonError::valueNotFound(at) : JsonError::keyNotFound(at);
    return readList<ImmichClient::Person, readPerson>(*people, at);
}

qint64 readStatsTotal(const QByteArray& body)
{
    const Json json = parseJson(body);
    return JsonReader(json, JsonPath()).required<qint64, Int64Codec>("total");
}

std::vector<ImmichClient::Asset> readAssets(const QByteArray& body)
{
    return readList<ImmichClient::Asset, readAsset>(parseJson(body), JsonPath());
}

// Search replies nest the assets under assets.items. Each level is checked in turn, so an error
// names the deepest part that is missing. nextCursor may be absent.
ImmichClient::SearchPage readSearchPage(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonReader r(json, JsonPath());
    const JsonPath root;
    const JsonPath at(root, "assets");
    const Json* assets = r.find("assets");
    if (!assets)
        throw r.contains("assets") ? JsonError::valueNotFound(at) : JsonError::keyNotFound(at);
    const JsonReader page(*assets, at);
    const Json* items = page.find("items");
    const JsonPath itemsAt(at, "items");
    if (!items)
        throw page.contains("items") ? JsonError::valueNotFound(itemsAt) : JsonError::keyNotFound(itemsAt);
    ImmichClient::SearchPage result;
    result.assets.items = readList<ImmichClient::Asset, readAsset>(*items, itemsAt);
    result.assets.nextCursor = page.optional<QString>("nextCursor");
    return result;
}

ImmichClient::Login readLogin(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonReader r(json, JsonPath());
    return { r.required<QString>("accessToken"), r.required<QString>("name") };
}

QString readKeySecret(const QByteArray& body)
{
    const Json json = parseJson(body);
    return JsonReader(json, JsonPath()).required<QString>("secret");
}

} // namespace immich

} // namespace korvel
