/*
 * Plays a photo library server over the test HTTP server, checking the shape of each request and
 * answering with detailed JSON. The constructor registers one handler per endpoint through handle,
 * which wraps each in a common gate that runs in a fixed order: injected misbehaviour, method,
 * exact query, headers, JSON body, then sign-in. Only after that gate does the endpoint method run
 * with the parsed body. Endpoints share the accounts, tokens, keys and assets the test sets up,
 * and the search endpoints read their filter through matching. Malformed requests are answered 400
 * through fault and kept in m_faults for the test to inspect.
 */
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"

#include "platform/JsonError.h"

#include <QRegularExpression>
#include <algorithm>

namespace korvel::testing {

namespace {

const char* const jsonType = "application/json; charset=utf-8";
// This fixed correlation id is echoed in every error body.
const char* const correlation = "5d1b0a7e";

std::string text(const QString& value)
{
    return value.toStdString();
}

// Builds an error body in the server's shape. Statuses other than 400, 401, 403 and 404, such as
// 500, all get the text "Internal Server Error".
QByteArray errorBody(int status, const Json& message)
{
    const char* error = status == 400 ? "Bad Request"
        : status == 401               ? "Unauthorized"
        : status == 403               ? "Forbidden"
        : status == 404               ? "Not Found"
                                      : "Internal Server Error";
    return dumpJson(Json {
        { "message", message }, { "error", error }, { "statusCode", status }, { "correlationId", correlation } });
}

// True only when key is present and holds a string value.
bool isText(const Json& body, const char* key)
{
    return body.contains(key) && body[key].is_string();
}

} // namespace

// Routes are fixed at construction. The third argument marks the routes that need no sign-in, and
// an empty query string demands that the request carry no query at all.
FakeImmichServer::FakeImmichServer()
{
    const auto q = [](const char* query) { return std::optional<QByteArray>(query); };
    handle(QStringLiteral("/api/server/ping"), "GET", true, q(""), &FakeImmichServer::ping);
    handle(QStringLiteral("/api/server/version"), "GET", true, q(""), &FakeImmichServer::version);
    handle(QStringLiteral("/api/users/me"), "GET", false, q(""), &FakeImmichServer::me);
    handle(QStringLiteral("/api/albums"), "GET", false, q(""), &FakeImmichServer::albums);
    // people is the only route that demands a non-empty query, and it must be exactly this text in
    // this order.
    handle(QStringLiteral("/api/people"), "GET", false, q("size=1000&withHidden=false"), &FakeImmichServer::people);
    handle(QStringLiteral("/api/search/statistics"), "POST", false, q(""), &FakeImmichServer::statistics);
    handle(QStringLiteral("/api/auth/login"), "POST", true, q(""), &FakeImmichServer::login);
    handle(QStringLiteral("/api/auth/logout"), "POST", false, q(""), &FakeImmichServer::logout);
    handle(QStringLiteral("/api/api-keys"), "POST", false, q(""), &FakeImmichServer::createKey);
    handle(QStringLiteral("/api/search/random"), "POST", false, q(""), &FakeImmichServer::random);
    handle(QStringLiteral("/api/search/metadata"), "POST", false, q(""), &FakeImmichServer::metadata);
    handle(QStringLiteral("/api/search/smart"), "POST", false, q(""), &FakeImmichServer::smart);
    // The picture paths carry the asset id, so they have no fixed route.
    handle(QString(), "GET", false, std::nullopt, &FakeImmichServer::picture);
}

// A repeated email replaces the earlier password and name.
void FakeImmichServer::addAccount(const QString& email, const QString& password, const QString& name)
{
    m_accounts[email] = { password, name };
}

void FakeImmichServer::setUser(const QString& id, const QString& name)
{
    m_userId = id;
    m_userName = name;
}

void FakeImmichServer::setVersion(int major, int minor, int patch)
{
    m_version[0] = major;
    m_version[1] = minor;
    m_version[2] = patch;
}

// Collects the request bodies sent to path, in the order requests() lists them. An empty body is
// given as a null Json, so the count still matches the number of requests.
std::vector<Json> FakeImmichServer::bodiesOf(const QString& path) const
{
    std::vector<Json> bodies;
    for (const HttpRequest& request : m_http.requests()) {
        if (request.path() == path)
            bodies.push_back(request.body.isEmpty() ? Json() : parseJson(request.body));
    }
    return bodies;
}

// Wraps handler in the checks shared by all endpoints. A misbehaviour set for the path wins even
// over a wrong method. Sign-in is checked last, so a malformed request without credentials is
// reported as a fault rather than a 401. A nullopt query skips the query check, and an empty path
// installs the wrapper as the fallback for unrouted paths.
void FakeImmichServer::handle(
    const QString& path, const QByteArray& method, bool open, std::optional<QByteArray> query, Handler handler)
{
    HttpHandler serve = [=, this](const HttpExchange& exchange) {
        const HttpRequest& request = exchange.request();
        const QString at = request.path();
        // Misbehaviours are looked up by the request's own path, so they also apply to the
        // individual picture paths served by the fallback.
        if (const auto it = m_misbehaviours.find(at); it != m_misbehaviours.end()) {
            const Misbehaviour& how = it->second;
            switch (how.kind) {
            case Misbehaviour::Kind::status:
                exchange.answer(how.status,
                    errorBody(
                        how.status, how.message.isEmpty() ? Json("Something went wrong") : Json(text(how.message))),
                    jsonType);
                return;
            case Misbehaviour::Kind::bareStatus:
                exchange.answer(how.status, QByteArray(), "text/plain");
                return;
            // This leaves the exchange unanswered.
            case Misbehaviour::Kind::silent:
                return;
            case Misbehaviour::Kind::malformed:
                // Sends JSON cut off in the middle of an object, with status 200.
                exchange.answer(200, "{\"items\": [{\"id\": \"a\",", jsonType);
                return;
            case Misbehaviour::Kind::cutShort:
                exchange.cutShort(4096, "{\"id\":");
                return;
            }
        }
        if (request.method != method) {
            exchange.answer(404, errorBody(404, "Cannot " + request.method.toStdString() + " " + text(at)), jsonType);
            return;
        }
        // The raw query is compared byte for byte, so reordered or re-encoded parameters fail.
        if (query && request.rawQuery() != *query) {
            fault(exchange,
                QStringLiteral("%1 query \"%2\" is not \"%3\"")
                    .arg(at, QString::fromUtf8(request.rawQuery()), QString::fromUtf8(*query)));
            return;
        }
        if (request.header("accept") != "application/json") {
            fault(exchange, QStringLiteral("%1 without Accept: application/json").arg(at));
            return;
        }
        // body stays null for a GET and for a POST without a body, which is why the handlers check
        // its shape before reading it.
        Json body;
        if (method == "POST" && !request.body.isEmpty()) {
            if (request.header("content-type") != "application/json") {
                fault(exchange, QStringLiteral("%1 body without Content-Type: application/json").arg(at));
                return;
            }
            try {
                body = parseJson(request.body);
            } catch (const JsonError&) {
                fault(exchange, QStringLiteral("%1 body is not JSON").arg(at));
                return;
            }
        } else if (!request.header("content-type").isEmpty()) {
            fault(exchange, QStringLiteral("%1 has a Content-Type but no body").arg(at));
            return;
        }
        if (!open && !signedIn(request)) {
            // The 401 text depends on whether any credential was sent, not on which credential
            // failed.
            const bool tried = !request.header("x-api-key").isEmpty() || !request.header("authorization").isEmpty();
            exchange.answer(401, errorBody(401, tried ? "Invalid API key" : "Authentication required"), jsonType);
            return;
        }
        (this->*handler)(exchange, body);
    };
    if (path.isEmpty())
        m_http.fallback(std::move(serve));
    else
        m_http.route(path, std::move(serve));
}

// Records the problem for the test and answers 400 with the message in a one-element list. It
// always returns false.
bool FakeImmichServer::fault(const HttpExchange& exchange, const QString& what)
{
    m_faults << what;
    exchange.answer(400, errorBody(400, Json::array({ text(what) })), jsonType);
    return false;
}

// A request is signed in when it carries at least one credential and every credential it carries
// is known. That means an API key found in m_keys, or an authorization header of the form "Bearer
// <token>" whose token is in m_tokens. A good key paired with a bad bearer token still fails.
bool FakeImmichServer::signedIn(const HttpRequest& request) const
{
    const QByteArray key = request.header("x-api-key");
    if (!key.isEmpty() && !m_keys.contains(QString::fromUtf8(key)))
        return false;
    const QByteArray authorization = request.header("authorization");
    if (!authorization.isEmpty()
        && (!authorization.startsWith("Bearer ") || !m_tokens.contains(QString::fromUtf8(authorization.mid(7)))))
        return false;
    return !key.isEmpty() || !authorization.isEmpty();
}

// Fills an asset with fixed metadata around its id, type and favourite flag. Width and height
// become null when unset, and exifInfo is added only when the asset has one.
Json FakeImmichServer::assetJson(const Asset& asset) const
{
    Json json { { "id", text(asset.id) }, { "deviceAssetId", "IMG_" + text(asset.id) + ".jpg" },
        { "ownerId", text(m_userId) }, { "deviceId", "Library Import" }, { "libraryId", nullptr },
        { "type", text(asset.type) }, { "originalPath", "/usr/src/app/upload/" + text(asset.id) + ".jpg" },
        { "originalFileName", "IMG_" + text(asset.id) + ".jpg" }, { "originalMimeType", "image/jpeg" },
        { "thumbhash", "1QcSHQRnh493V4dIh4eXh1h4kJUI" }, { "fileCreatedAt", "2024-07-14T09:21:33.000Z" },
        { "fileModifiedAt", "2024-07-14T09:21:33.000Z" }, { "localDateTime", "2024-07-14T11:21:33.000Z" },
        { "updatedAt", "2024-07-15T10:00:00.000Z" }, { "isFavorite", asset.favorite }, { "isArchived", false },
        { "isTrashed", false }, { "visibility", "timeline" }, { "duration", "0:00:00.00000" },
        { "livePhotoVideoId", nullptr }, { "people", Json::array() }, { "checksum", "k2Q1b0VZfG8mQ1tQ5nq9ZQ==" },
        { "isOffline", false }, { "hasMetadata", true }, { "duplicateId", nullptr }, { "resized", true } };
    json["width"] = asset.width ? Json(*asset.width) : Json(nullptr);
    json["height"] = asset.height ? Json(*asset.height) : Json(nullptr);
    if (!asset.exifInfo.is_null())
        json["exifInfo"] = asset.exifInfo;
    return json;
}

// Reads the filter the program sends: type and visibility always, then any of
// the conditions under "or".
std::vector<const FakeImmichServer::Asset*> FakeImmichServer::matching(
    const Json& filter, const HttpExchange& exchange, bool& ok)
{
    // ok stays false on every early return. Callers must check it rather than the empty result,
    // since an empty result can also mean no match.
    ok = false;
    const Json eqImage { { "eq", "IMAGE" } };
    const Json eqTimeline { { "eq", "timeline" } };
    if (!filter.is_object() || filter.value("type", Json()) != eqImage
        || filter.value("visibility", Json()) != eqTimeline) {
        fault(exchange, QStringLiteral("filter without type IMAGE and visibility timeline"));
        return {};
    }
    // Keys other than type, visibility and or are faults.
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        if (it.key() != "type" && it.key() != "visibility" && it.key() != "or") {
            fault(exchange, QStringLiteral("filter key %1 is unknown").arg(QString::fromStdString(it.key())));
            return {};
        }
    }
    // A missing "or" means every image matches. When "or" is present, it must be a non-empty list.
    const Json conditions = filter.value("or", Json());
    if (!conditions.is_null() && (!conditions.is_array() || conditions.empty())) {
        fault(exchange, QStringLiteral("filter \"or\" is not a list of conditions"));
        return {};
    }
    std::vector<const Asset*> found;
    for (const Asset& asset : m_assets) {
        // Only image assets are ever returned, in line with the type filter demanded above.
        if (asset.type != QLatin1String("IMAGE"))
            continue;
        bool any = conditions.is_null();
        // Conditions are alternatives: one condition that holds is enough for the asset to match.
        for (const Json& condition : conditions.is_null() ? Json::array() : conditions) {
            if (!condition.is_object() || condition.size() != 1) {
                fault(exchange, QStringLiteral("a condition is not an object of one key"));
                return {};
            }
            const std::string key = condition.begin().key();
            const Json& value = condition.begin().value();
            // albumIds and personIds match when any id in their "any" list is among the asset's
            // ids. A malformed list fails to match rather than causing a fault.
            const auto listed = [&](const QStringList& ids) {
                if (!value.is_object() || !value.contains("any") || !value["any"].is_array())
                    return false;
                return std::any_of(value["any"].begin(), value["any"].end(),
                    [&](const Json& id) { return id.is_string() && ids.contains(QString::fromStdString(id)); });
            };
            // isFavorite is understood only as {"eq": true}. Any other value for it falls through
            // to the unknown-condition fault, as does an id whose eq is not a string.
            if (key == "isFavorite" && value == Json { { "eq", true } })
                any = any || asset.favorite;
            else if (key == "albumIds")
                any = any || listed(asset.albums);
            else if (key == "personIds")
                any = any || listed(asset.people);
            else if (key == "id" && value.is_object() && value.contains("eq") && value["eq"].is_string())
                any = any || value["eq"].get<std::string>() == text(asset.id);
            else {
                fault(exchange, QStringLiteral("condition %1 is unknown").arg(QString::fromStdString(key)));
                return {};
            }
        }
        if (any)
            found.push_back(&asset);
    }
    ok = true;
    return found;
}

void FakeImmichServer::ping(const HttpExchange& exchange, const Json&)
{
    exchange.answer(200, R"({"res":"pong"})", jsonType);
}

void FakeImmichServer::version(const HttpExchange& exchange, const Json&)
{
    exchange.answer(200,
        dumpJson(Json { { "major", m_version[0] }, { "minor", m_version[1] }, { "patch", m_version[2] } }), jsonType);
}

void FakeImmichServer::me(const HttpExchange& exchange, const Json&)
{
    exchange.answer(200,
        dumpJson(Json { { "id", text(m_userId) }, { "email", "ada@example.org" }, { "name", text(m_userName) },
            { "profileImagePath", "" }, { "avatarColor", "primary" },
            { "profileChangedAt", "2024-01-01T00:00:00.000Z" }, { "isAdmin", true }, { "shouldChangePassword", false },
            { "status", "active" } }),
        jsonType);
}

void FakeImmichServer::albums(const HttpExchange& exchange, const Json&)
{
    Json list = Json::array();
    for (const Album& album : m_albums) {
        Json json { { "id", text(album.id) }, { "albumName", text(album.albumName) }, { "description", "" },
            { "albumThumbnailAssetId", nullptr }, { "createdAt", "2024-05-01T10:00:00.000Z" },
            { "ownerId", text(m_userId) }, { "owner", { { "id", text(m_userId) }, { "name", text(m_userName) } } },
            { "albumUsers", Json::array() }, { "hasSharedLink", false }, { "assets", Json::array() },
            { "assetCount", album.assetCount }, { "isActivityEnabled", true }, { "order", "desc" } };
        if (album.shared)
            json["shared"] = *album.shared;
        list.push_back(json);
    }
    exchange.answer(200, dumpJson(list), jsonType);
}

void FakeImmichServer::people(const HttpExchange& exchange, const Json&)
{
    Json list = Json::array();
    // hidden counts only hidden people, while total counts everyone listed, hidden people
    // included.
    int hidden = 0;
    for (const Person& person : m_people) {
        // withHidden=false still lists hidden people on some versions, marked so.
        hidden += person.isHidden ? 1 : 0;
        list.push_back(Json { { "id", text(person.id) }, { "name", text(person.name) }, { "birthDate", nullptr },
            { "thumbnailPath", "/usr/src/app/upload/thumbs/" + text(person.id) + ".jpeg" },
            { "isHidden", person.isHidden }, { "isFavorite", false }, { "updatedAt", "2024-05-01T10:00:00.000Z" } });
    }
    exchange.answer(200,
        dumpJson(Json { { "total", list.size() }, { "hidden", hidden }, { "hasNextPage", false }, { "people", list } }),
        jsonType);
}

void FakeImmichServer::statistics(const HttpExchange& exchange, const Json& body)
{
    bool ok = false;
    // Reports only the count of matches. A body that is not an object reaches matching as a null
    // filter, and so causes a fault.
    const auto found = matching(body.is_object() ? body.value("filter", Json()) : Json(), exchange, ok);
    if (ok)
        exchange.answer(200, dumpJson(Json { { "total", found.size() } }), jsonType);
}

void FakeImmichServer::login(const HttpExchange& exchange, const Json& body)
{
    if (!isText(body, "email") || !isText(body, "password")) {
        fault(exchange, QStringLiteral("login without email and password"));
        return;
    }
    // An unknown email and a wrong password get the same 401.
    const auto it = m_accounts.find(QString::fromStdString(body["email"].get<std::string>()));
    if (it == m_accounts.end() || it->second.password != QString::fromStdString(body["password"].get<std::string>())) {
        exchange.answer(401, errorBody(401, "Incorrect email or password"), jsonType);
        return;
    }
    // m_made is shared with createKey, so a login followed by a key creation gives session-token-1
    // and then a key numbered 2.
    const QString token = QStringLiteral("session-token-%1").arg(++m_made);
    m_tokens.insert(token);
    exchange.answer(201,
        dumpJson(Json { { "accessToken", text(token) }, { "userId", text(m_userId) }, { "userEmail", text(it->first) },
            { "name", text(it->second.name) }, { "isAdmin", false }, { "profileImagePath", "" },
            { "shouldChangePassword", false }, { "isOnboarded", true } }),
        jsonType);
}

void FakeImmichServer::logout(const HttpExchange& exchange, const Json&)
{
    // This runs only after the sign-in check, so m_logouts counts accepted logouts. Only a bearer
    // token is revoked; API keys stay valid.
    ++m_logouts;
    const QByteArray authorization = exchange.request().header("authorization");
    if (authorization.startsWith("Bearer "))
        m_tokens.erase(QString::fromUtf8(authorization.mid(7)));
    exchange.answer(200, R"({"successful":true,"redirectUri":"/auth/login"})", jsonType);
}

void FakeImmichServer::createKey(const HttpExchange& exchange, const Json& body)
{
    static const QStringList known { QStringLiteral("all"), QStringLiteral("asset.read"), QStringLiteral("asset.view"),
        QStringLiteral("asset.download"), QStringLiteral("asset.statistics"), QStringLiteral("album.read"),
        QStringLiteral("person.read"), QStringLiteral("user.read") };
    // Only the listed permission names are accepted. One unknown or non-string entry faults the
    // whole request before any key is stored.
    if (!isText(body, "name") || !body.contains("permissions") || !body["permissions"].is_array()
        || body["permissions"].empty()) {
        fault(exchange, QStringLiteral("api-keys without name and permissions"));
        return;
    }
    CreatedKey made;
    made.name = QString::fromStdString(body["name"].get<std::string>());
    for (const Json& permission : body["permissions"]) {
        const QString name = permission.is_string() ? QString::fromStdString(permission) : QString();
        if (!known.contains(name)) {
            fault(exchange, QStringLiteral("permission \"%1\" is unknown").arg(name));
            return;
        }
        made.permissions << name;
    }
    made.secret = QStringLiteral("made-key-%1-Qx7pL2").arg(++m_made);
    // From this point the new secret is accepted as x-api-key.
    m_keys.insert(made.secret);
    m_createdKeys.push_back(made);
    Json permissions = Json::array();
    for (const QString& p : made.permissions)
        permissions.push_back(text(p));
    // The id ends in the last digit of m_made, so an m_made of 12 ends the id in 2, and ids repeat
    // every ten keys.
    exchange.answer(201,
        dumpJson(Json { { "secret", text(made.secret) },
            { "apiKey",
                { { "id", "3c5e2a9f-0000-4000-8000-00000000000" + std::to_string(m_made % 10) },
                    { "name", text(made.name) }, { "createdAt", "2024-05-01T10:00:00.000Z" },
                    { "updatedAt", "2024-05-01T10:00:00.000Z" }, { "permissions", permissions } } } }),
        jsonType);
}

// The answer is not shuffled: it holds the first size matches in m_assets order. withExif must be
// exactly true.
void FakeImmichServer::random(const HttpExchange& exchange, const Json& body)
{
    if (!body.is_object() || !body.contains("size") || !body["size"].is_number_integer()
        || body["withExif"] != Json(true)) {
        fault(exchange, QStringLiteral("search/random without size and withExif"));
        return;
    }
    const int size = body["size"].get<int>();
    if (size < 1 || size > 1000) {
        fault(exchange, QStringLiteral("size must not be less than 1 or greater than 1000"));
        return;
    }
    bool ok = false;
    const auto found = matching(body.value("filter", Json()), exchange, ok);
    if (!ok)
        return;
    Json list = Json::array();
    for (const Asset* asset : found) {
        if (int(list.size()) == size)
            break;
        list.push_back(assetJson(*asset));
    }
    exchange.answer(200, dumpJson(list), jsonType);
}

// Pages through the matches in m_assets order. The cursor is a decimal offset sent as a string,
// and nextCursor is start plus the number of items returned while that stays below the total,
// otherwise null. With 5 matches and size 2, no cursor gives items 0 and 1 with nextCursor "2",
// while cursor "4" gives item 4 and a null nextCursor.
void FakeImmichServer::metadata(const HttpExchange& exchange, const Json& body)
{
    const Json order { { "field", "fileCreatedAt" }, { "direction", "desc" } };
    if (!body.is_object() || !body.contains("size") || !body["size"].is_number_integer()
        || body.value("orderBy", Json()) != order) {
        fault(exchange, QStringLiteral("search/metadata without size and orderBy"));
        return;
    }
    bool ok = false;
    const auto found = matching(body.value("filter", Json()), exchange, ok);
    if (!ok)
        return;
    // A size below 1 is raised to 1 instead of causing a fault, unlike search/random.
    const int size = std::max(1, body["size"].get<int>());
    std::size_t start = 0;
    if (body.contains("cursor"))
        start = std::size_t(QString::fromStdString(body.value("cursor", std::string("0"))).toULongLong());
    Json items = Json::array();
    for (std::size_t i = start; i < found.size() && int(items.size()) < size; ++i)
        items.push_back(assetJson(*found[i]));
    const std::size_t next = start + items.size();
    exchange.answer(200,
        dumpJson(Json { { "albums", { { "total", 0 }, { "count", 0 }, { "items", Json::array() } } },
            { "assets",
                { { "total", found.size() }, { "count", items.size() }, { "items", items }, { "facets", Json::array() },
                    { "nextCursor", next < found.size() ? Json(std::to_string(next)) : Json(nullptr) } } } }),
        jsonType);
}

void FakeImmichServer::smart(const HttpExchange& exchange, const Json& body)
{
    // The query text is required but not used. The search is served as a metadata search over the
    // same filter, newest first, with size defaulting to 1 and no cursor, so every answer is the
    // first page.
    if (!isText(body, "query")) {
        fault(exchange, QStringLiteral("search/smart without query"));
        return;
    }
    metadata(exchange,
        Json { { "size", body.value("size", 1) }, { "filter", body.value("filter", Json()) },
            { "orderBy", { { "field", "fileCreatedAt" }, { "direction", "desc" } } } });
}

void FakeImmichServer::picture(const HttpExchange& exchange, const Json&)
{
    // Serves asset bytes for any path that no route claims, since this handler is the fallback.
    static const QRegularExpression pattern(QStringLiteral("^/api/assets/([^/]+)/(thumbnail|original)$"));
    const HttpRequest& request = exchange.request();
    // Matched before decoding: an id may hold a "/" sent as %2F.
    const QByteArray rawPath = request.target.left(request.target.indexOf('?'));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(rawPath));
    if (!match.hasMatch()) {
        exchange.answer(
            404, errorBody(404, "Cannot " + request.method.toStdString() + " " + text(request.path())), jsonType);
        return;
    }
    // The id is decoded only after matching, so an id sent as a%2Fb is looked up as a/b.
    const QString id = QUrl::fromPercentEncoding(match.captured(1).toUtf8());
    const bool original = match.captured(2) == QLatin1String("original");
    const QUrlQuery query = request.query();
    const QString size = query.queryItemValue(QStringLiteral("size"));
    // Originals must carry exactly edited=true. Thumbnails must add size as the second and last
    // parameter, with only thumbnail, preview or fullsize accepted.
    const QByteArray expected = original ? QByteArray("edited=true") : "edited=true&size=" + size.toUtf8();
    if (request.rawQuery() != expected
        || (!original && size != QLatin1String("thumbnail") && size != QLatin1String("preview")
            && size != QLatin1String("fullsize"))) {
        fault(exchange, QStringLiteral("%1 query \"%2\"").arg(request.path(), QString::fromUtf8(request.rawQuery())));
        return;
    }
    const auto it = std::find_if(m_assets.begin(), m_assets.end(), [&](const Asset& a) { return a.id == id; });
    if (it == m_assets.end()) {
        // An unknown id is answered with 400, not 404.
        exchange.answer(400, errorBody(400, "Not found or no asset.read access"), jsonType);
        return;
    }
    // Among the sizes, only preview has its own bytes: thumbnail and fullsize both serve the
    // fullsize bytes.
    const QByteArray& bytes = original ? it->original : size == QLatin1String("preview") ? it->preview : it->fullsize;
    // An asset with no bytes for the requested size gets a 404.
    if (bytes.isEmpty()) {
        exchange.answer(404, errorBody(404, "Asset media not found"), jsonType);
        return;
    }
    exchange.answer(200, bytes, "image/jpeg");
}

} // namespace korvel::testing
