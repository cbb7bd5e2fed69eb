/*
 * Builds and sends each request of the photo server's HTTP API and turns the answer into records
 * or a sentence for the user. Every instance operation fills an Endpoint with a method, path
 * pieces, query, JSON body, time limit and size cap, and hands it to exchange. exchange joins the
 * path under "<base>/api", adds the credential headers and throws APIError for any status outside
 * 200 to 299. decoded then runs one reply reader over the body, and the list operations filter and
 * sort the records by name. The static helpers normalise a typed address, probe it with pings and
 * turn any thrown failure into one sentence through describe.
 */
#include "TessiroKorvel/sources/ImmichClient.h"

#include "TessiroKorvel/sources/HttpError.h"
#include "platform/JsonError.h"

#include <QCollator>
#include <QUrlQuery>
#include <algorithm>
#include <limits>
#include <map>

namespace korvel {

using namespace std::chrono_literals;

namespace {

// One request, held by value so that exchange owns it while it is suspended. maxBytes defaults to
// the JSON cap; only the picture downloads pass the larger download cap.
struct Endpoint
{
    Endpoint(QByteArray method, QStringList path, std::map<QString, QString> query, std::optional<Json> body,
        std::chrono::milliseconds limit, qint64 maxBytes = ImmichClient::maxJsonBytes)
        : method(std::move(method))
        , path(std::move(path))
        , query(std::move(query))
        , body(std::move(body))
        , limit(limit)
        , maxBytes(maxBytes)
    {
    }

    QByteArray method;
    QStringList path; // the pieces below "api/"; an asset id is one piece
    std::map<QString, QString> query; // sent in ascending order of the names
    std::optional<Json> body;
    // The time allowed for the whole exchange. It is copied into request.limits.total.
    std::chrono::milliseconds limit;
    // The largest answer body accepted. It is handed to the HTTP client's limits.
    qint64 maxBytes;
};

// Splits a literal path at each slash, so "server/ping" becomes "server" and "ping" and
// endpointUrl can percent-encode each piece on its own. A doubled slash gives an empty piece,
// which endpointUrl skips.
QStringList pieces(const char* path)
{
    return QString::fromLatin1(path).split(QLatin1Char('/'));
}

QUrl endpointUrl(const QUrl& base, const Endpoint& endpoint)
{
    QUrl url = base;
    // The path is read fully encoded so that characters already escaped in the base stay escaped
    // when it is set back in StrictMode.
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QStringLiteral("/api");
    for (const QString& piece : endpoint.path) {
        // Each piece is encoded whole, so a slash or question mark inside an asset id becomes %2F
        // or %3F and can't add a path level or start the query.
        if (!piece.isEmpty())
            path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(piece));
    }
    url.setPath(path, QUrl::StrictMode);
    if (!endpoint.query.empty()) {
        QUrlQuery query;
        // Items are added in the map's ascending name order; for a thumbnail that is "edited"
        // before "size".
        for (const auto& [name, value] : endpoint.query)
            query.addQueryItem(name, value);
        url.setQuery(query);
    }
    return url;
}

// One request and its answer: the body of a 2xx answer, else APIError.
QCoro::Task<QByteArray> exchange(ImmichClient client, Endpoint endpoint)
{
    HttpClient::Request request;
    request.url = endpointUrl(client.base, endpoint);
    request.method = endpoint.method;
    request.limits.total = endpoint.limit;
    request.limits.maxBytes = endpoint.maxBytes;
    request.headers.push_back({ "Accept", "application/json" });
    // When both credentials are set, both headers are sent. With neither, the request goes out
    // unauthenticated, which is what the probe and the login use.
    if (client.apiKey)
        request.headers.push_back({ "x-api-key", client.apiKey->toUtf8() });
    if (client.bearer)
        request.headers.push_back({ "Authorization", "Bearer " + client.bearer->toUtf8() });
    // Only a request with a body declares a JSON content type; the GET requests send none.
    if (endpoint.body) {
        request.body = dumpJson(*endpoint.body);
        request.headers.push_back({ "Content-Type", "application/json" });
    }
    // Transport failures are thrown from this await and pass to the caller unchanged.
    const HttpClient::Response response = co_await client.http->send(std::move(request));
    // Any status outside 200..299, such as 401 or 500, becomes APIError. Its text is the server's
    // own message when the body carries one, else a sentence for the status.
    if (response.status < 200 || response.status > 299)
        throw ImmichClient::APIError(
            response.status, ImmichClient::APIError::fromReply(response.body, response.status));
    co_return response.body;
}

// Awaits the raw reply, then runs the reader on it, so a JsonError from the reader reaches the
// caller just as a transport failure does. Passing the reader as a function pointer lets T be
// deduced from it.
template <class T> QCoro::Task<T> decoded(QCoro::Task<QByteArray> reply, T (*read)(const QByteArray&))
{
    const QByteArray body = co_await std::move(reply);
    co_return read(body);
}

// Locale-aware and case-insensitive; equal names keep the server's order.
template <class T> void sortByName(std::vector<T>& values, QString T::*name)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are collated without case, so "album" and "Album" compare equal and keep their order
    // from the server.
    std::stable_sort(
        values.begin(), values.end(), [&](const T& a, const T& b) { return collator.compare(a.*name, b.*name) < 0; });
}

// A null filter becomes {} so that the body always holds an object under "filter". For example,
// statistics(Json()) sends {"filter":{}}.
Json filterOrEmpty(Json filter)
{
    return filter.is_null() ? Json::object() : std::move(filter);
}

// Upper-cases only the first character and adds a final period when there is none, so "connection
// refused" becomes "Connection refused.". An empty text stays empty, with no lone period.
QString capitalisedSentence(QString text)
{
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

std::optional<QSize> ImmichClient::Asset::pixelSize() const
{
    // A pair is accepted only when both values are present, positive and fit in int, so the casts
    // to QSize can't truncate. A width of 0 or of 3,000,000,000 rejects the pair.
    const auto usable = [](const std::optional<qint64>& w, const std::optional<qint64>& h) {
        return w && h && *w > 0 && *h > 0 && *w <= std::numeric_limits<int>::max()
            && *h <= std::numeric_limits<int>::max();
    };
    if (usable(width, height))
        return QSize(int(*width), int(*height));
    // EXIF sizes are used only when the server's own width and height are missing or unusable.
    if (exifInfo && usable(exifInfo->exifImageWidth, exifInfo->exifImageHeight)) {
        const QSize stored(int(*exifInfo->exifImageWidth), int(*exifInfo->exifImageHeight));
        // EXIF orientations 5 to 8 involve a quarter turn, so a stored 4000x3000 with orientation
        // "6" reports 3000x4000. Orientations 1 to 4, and any other value, keep the stored size.
        static const QStringList turned { QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
            QStringLiteral("8") };
        return exifInfo->orientation && turned.contains(*exifInfo->orientation) ? stored.transposed() : stored;
    }
    return std::nullopt;
}

QString ImmichClient::Version::dotted() const
{
    // For example, major 1, minor 2 and patch 3 give "1.2.3".
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

ImmichClient::APIError::APIError(int status, QString message)
    : m_status(status)
    , m_message(std::move(message))
{
    setWhat();
}

QString ImmichClient::APIError::fromReply(const QByteArray& body, int status)
{
    // A body that isn't JSON falls through to the status sentence. So does JSON with no usable
    // "message".
    try {
        const Json json = parseJson(body);
        if (json.is_object() && json.contains("message")) {
            const Json& message = json["message"];
            if (message.is_string())
                return QString::fromStdString(message.get<std::string>());
            // A list is used only if every element is a text, so ["a","b"] becomes "a; b". A mixed
            // list falls back to the status sentence.
            if (message.is_array()
                && std::all_of(message.begin(), message.end(), [](const Json& m) { return m.is_string(); })) {
                QStringList texts;
                for (const Json& m : message)
                    texts << QString::fromStdString(m.get<std::string>());
                return texts.join(QStringLiteral("; "));
            }
        }
    } catch (const JsonError&) {
        // not JSON: the status speaks
    }
    switch (status) {
    case 401:
        return QStringLiteral("The server didn't accept Korvel's key. Sign in again.");
    case 403:
        return QStringLiteral("Korvel's key isn't allowed to do that.");
    case 404:
        return QStringLiteral("Not found on this server.");
    // For example, 500 gives "The server answered 500.".
    default:
        return QStringLiteral("The server answered %1.").arg(status);
    }
}

std::optional<QUrl> ImmichClient::normalizedServer(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    url.setScheme(scheme);
    if (url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    const auto chopSlashes = [&path] {
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
    };
    chopSlashes();
    for (const char* suffix : { "/api", "/photos", "/albums", "/auth/login" }) {
        if (path.endsWith(QLatin1String(suffix)))
            path.chop(qsizetype(qstrlen(suffix)));
    }
    // Slashes are chopped again, because taking "/api" off "/x//api" leaves "/x/".
    chopSlashes();
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    // A "user:password@" part would be stored with the address and used as the
    // key store's account name: a password kept in the clear.
    url.setUserInfo(QString());
    // Validity is checked again once the path and the other parts have been rewritten.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> ImmichClient::withDefaultPort(const QUrl& url, int defaultPort)
{
    if (url.port() != -1 || url.scheme() != QLatin1String("http"))
        return std::nullopt;
    QUrl moved = url;
    moved.setPort(defaultPort);
    return moved;
}

QCoro::Task<QUrl> ImmichClient::probe(std::shared_ptr<HttpClient> http, QUrl base, int defaultPort)
{
    // Only the first attempt's transport failure is kept, since it concerns the address as typed.
    std::optional<HttpError> firstFailure;
    try {
        // No key or token is set, because the probe runs before any sign-in.
        const ImmichClient bare { http, base, {}, {} };
        QCoro::Task<bool> pinged = bare.ping(5s);
        // A 2xx answer that isn't "pong" goes on to the port retry without recording a failure.
        if (co_await std::move(pinged))
            co_return base;
    } catch (const HttpError& error) {
        firstFailure = error;
    } catch (const APIError&) {
        // something answered, but not Immich
    }
    // The retry runs after any outcome of the first ping other than success.
    if (const std::optional<QUrl> moved = withDefaultPort(base, defaultPort)) {
        try {
            const ImmichClient bare { http, *moved, {}, {} };
            QCoro::Task<bool> pinged = bare.ping(5s);
            if (co_await std::move(pinged))
                co_return *moved;
        } catch (const SourceFailure&) {
            // only the first ping's failure tells the user something
        }
    }
    // When no transport failure was recorded, the first ping got an answer other than "pong", and
    // the retry failed or wasn't possible. Status 0 then marks that no server was found.
    if (firstFailure)
        throw *firstFailure;
    throw APIError(0, QStringLiteral("No Immich server answered at that address."));
}

QString ImmichClient::describe(const std::exception& error)
{
    // APIError is checked first, because its message was already chosen by fromReply or by whoever
    // threw it.
    if (const auto* api = dynamic_cast<const APIError*>(&error))
        return api->message();
    if (const auto* http = dynamic_cast<const HttpError*>(&error)) {
        switch (http->kind()) {
        case HttpError::Kind::timedOut:
            return QStringLiteral("The server didn't answer in time.");
        case HttpError::Kind::noSuchHost:
        case HttpError::Kind::refused:
            return QStringLiteral("Couldn't reach the server.");
        case HttpError::Kind::offline:
        case HttpError::Kind::connectionLost:
            return QStringLiteral("The network connection dropped.");
        case HttpError::Kind::notTrusted:
            return QStringLiteral("The server's certificate wasn't trusted.");
        case HttpError::Kind::badAddress:
        case HttpError::Kind::redirectLoop:
        case HttpError::Kind::redirectRefused:
        case HttpError::Kind::httpStatus:
        case HttpError::Kind::tooLarge:
        case HttpError::Kind::unexpectedContent:
        case HttpError::Kind::other:
            // These kinds pass on the transport's own description, made into a sentence, so "reply
            // too large" becomes "Reply too large.".
            return capitalisedSentence(http->description());
        }
    }
    // A 2xx body of the wrong shape ends up here.
    if (dynamic_cast<const JsonError*>(&error))
        return QStringLiteral("The server answered in a way Korvel didn't expect. Is it Immich?");
    if (const auto* failure = dynamic_cast<const SourceFailure*>(&error))
        return capitalisedSentence(failure->description());
    // The last resort for any other std::exception; what() is read as UTF-8.
    return capitalisedSentence(QString::fromUtf8(error.what()));
}

// Unwraps a stored exception so that a task holding std::current_exception can describe it. An
// exception not derived from std::exception gets a fixed sentence.
QString ImmichClient::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

// Built once on the first call, and the same vector serves every later call. createKey sends it as
// the new key's permission list.
const std::vector<QString>& ImmichClient::keyPermissions()
{
    static const std::vector<QString> permissions { QStringLiteral("asset.read"), QStringLiteral("asset.view"),
        QStringLiteral("asset.download"), QStringLiteral("asset.statistics"), QStringLiteral("album.read"),
        QStringLiteral("person.read"), QStringLiteral("user.read") };
    return permissions;
}

QCoro::Task<bool> ImmichClient::ping(std::chrono::milliseconds limit) const
{
    QCoro::Task<QByteArray> reply = exchange(*this, Endpoint("GET", pieces("server/ping"), {}, {}, limit));
    // A status outside 2xx throws from this await and is not turned into false, so callers see
    // APIError.
    const QByteArray body = co_await std::move(reply);
    try {
        const Json json = parseJson(body);
        // Only an object whose "res" is the text "pong" counts. Any other 2xx JSON returns false,
        // and so does a body that isn't JSON.
        co_return json.is_object() && json.contains("res") && json["res"].is_string()
            && json["res"].get<std::string>() == "pong";
    } catch (const JsonError&) {
        co_return false;
    }
}

QCoro::Task<ImmichClient::Version> ImmichClient::version() const
{
    return decoded(exchange(*this, { "GET", pieces("server/version"), {}, {}, 60s }), &immich::readVersion);
}

QCoro::Task<ImmichClient::User> ImmichClient::me() const
{
    return decoded(exchange(*this, { "GET", pieces("users/me"), {}, {}, 60s }), &immich::readUser);
}

QCoro::Task<std::vector<ImmichClient::Album>> ImmichClient::albums() const
{
    QCoro::Task<QByteArray> reply = exchange(*this, Endpoint("GET", pieces("albums"), {}, {}, 30s));
    std::vector<Album> albums = immich::readAlbums(co_await std::move(reply));
    // Albums with a count of zero or less are dropped before sorting.
    std::erase_if(albums, [](const Album& album) { return album.assetCount <= 0; });
    sortByName(albums, &Album::albumName);
    co_return albums;
}

QCoro::Task<std::vector<ImmichClient::Person>> ImmichClient::people() const
{
    // Nothing is built inside a co_await: GCC 12 mishandles the temporaries of one.
    Endpoint endpoint("GET", pieces("people"),
        { { QStringLiteral("size"), QStringLiteral("1000") },
            { QStringLiteral("withHidden"), QStringLiteral("false") } },
        {}, 30s);
    QCoro::Task<QByteArray> reply = exchange(*this, std::move(endpoint));
    std::vector<Person> people = immich::readPeople(co_await std::move(reply));
    // Hidden people and names that are empty or only whitespace are dropped before sorting.
    std::erase_if(people, [](const Person& person) { return person.isHidden || person.name.trimmed().isEmpty(); });
    sortByName(people, &Person::name);
    co_return people;
}

// Posts the filter wrapped under "filter"; readStatsTotal takes the count from the answer.
QCoro::Task<qint64> ImmichClient::statistics(Json filter) const
{
    Json body = Json::object();
    body["filter"] = filterOrEmpty(std::move(filter));
    return decoded(
        exchange(*this, { "POST", pieces("search/statistics"), {}, std::move(body), 30s }), &immich::readStatsTotal);
}

QCoro::Task<ImmichClient::Login> ImmichClient::login(QString email, QString password) const
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    return decoded(exchange(*this, { "POST", pieces("auth/login"), {}, std::move(body), 60s }), &immich::readLogin);
}

// The key is created with keyPermissions in their order, and only its secret is returned.
QCoro::Task<QString> ImmichClient::createKey(QString name) const
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["permissions"] = writeJson(keyPermissions());
    return decoded(exchange(*this, { "POST", pieces("api-keys"), {}, std::move(body), 60s }), &immich::readKeySecret);
}

QCoro::Task<> ImmichClient::logout() const
{
    try {
        QCoro::Task<QByteArray> reply = exchange(*this, Endpoint("POST", pieces("auth/logout"), {}, {}, 60s));
        co_await std::move(reply);
    } catch (const std::exception&) {
        // the session ends with the token anyway; nothing to tell
    }
}

QCoro::Task<std::vector<ImmichClient::Asset>> ImmichClient::randomAssets(Json filter, int count) const
{
    Json body = Json::object();
    // The count is clamped to 1..250, so 0 asks for 1 and 400 asks for 250.
    body["size"] = std::clamp(count, 1, 250);
    // EXIF is requested so that pixelSize can fall back on the EXIF sizes and the file size is
    // known.
    body["withExif"] = true;
    body["filter"] = filterOrEmpty(std::move(filter));
    return decoded(exchange(*this, { "POST", pieces("search/random"), {}, std::move(body), 30s }), &immich::readAssets);
}

QCoro::Task<ImmichClient::SearchPage::Items> ImmichClient::searchMetadata(
    Json filter, int pageSize, std::optional<QString> cursor) const
{
    Json body = Json::object();
    body["size"] = pageSize;
    body["filter"] = filterOrEmpty(std::move(filter));
    // Newest first by file creation time, so cursors page from newest to oldest.
    body["orderBy"] = Json { { "field", "fileCreatedAt" }, { "direction", "desc" } };
    // No cursor asks for the first page; the cursor for the next page comes back in
    // Items.nextCursor.
    if (cursor)
        body["cursor"] = cursor->toStdString();
    QCoro::Task<QByteArray> reply
        = exchange(*this, Endpoint("POST", pieces("search/metadata"), {}, std::move(body), 30s));
    co_return immich::readSearchPage(co_await std::move(reply)).assets;
}

QCoro::Task<std::vector<ImmichClient::Asset>> ImmichClient::smartSearch(QString query, Json filter, int count) const
{
    Json body = Json::object();
    body["query"] = query.toStdString();
    body["size"] = count;
    body["filter"] = filterOrEmpty(std::move(filter));
    QCoro::Task<QByteArray> reply = exchange(*this, Endpoint("POST", pieces("search/smart"), {}, std::move(body), 60s));
    // Only the items are returned; any cursor in the answer is dropped.
    co_return immich::readSearchPage(co_await std::move(reply)).assets.items;
}

QCoro::Task<QByteArray> ImmichClient::thumbnail(QString assetId, ThumbSize size) const
{
    QString sizeName;
    switch (size) {
    case ThumbSize::thumbnail:
        sizeName = QStringLiteral("thumbnail");
        break;
    case ThumbSize::preview:
        sizeName = QStringLiteral("preview");
        break;
    case ThumbSize::fullsize:
        sizeName = QStringLiteral("fullsize");
        break;
    }
    // Picture requests use the download cap instead of the JSON cap, and send edited=true.
    return exchange(*this,
        { "GET", QStringList { QStringLiteral("assets"), assetId, QStringLiteral("thumbnail") },
            { { QStringLiteral("edited"), QStringLiteral("true") }, { QStringLiteral("size"), sizeName } }, {}, 60s,
            maxDownloadBytes });
}

QCoro::Task<QByteArray> ImmichClient::original(QString assetId) const
{
    // The time limit is twice the thumbnail's, 120 s.
    return exchange(*this,
        { "GET", QStringList { QStringLiteral("assets"), assetId, QStringLiteral("original") },
            { { QStringLiteral("edited"), QStringLiteral("true") } }, {}, 120s, maxDownloadBytes });
}

} // namespace korvel
