#pragma once

#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/SourceFailure.h"
#include "platform/JsonCodec.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// A conversation with one Immich photo server over its HTTP API below
// "<base>/api". A plain value: the base address and the credentials of one
// conversation (a long-lived API key, a login's bearer token, or neither for
// the probe and the login). Each operation is one request under its own time
// limit and size cap; nothing is kept between calls. Copies may be shared
// between tasks; a caller that needs other credentials changes its own copy.
//
// Failures: the HTTP base's HttpError for the transport, APIError for an
// answer outside 200 to 299, JsonError for a 2xx answer of another shape.
// `describe` turns any of them into the one sentence the user sees.
struct ImmichClient
{
    struct Version
    {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 patch = 0;
        QString dotted() const;
    };

    struct User
    {
        QString id;
        QString name;
    };

    struct Album
    {
        QString id;
        QString albumName;
        qint64 assetCount = 0;
        std::optional<bool> shared;
        bool operator==(const Album&) const = default;
    };

    struct Person
    {
        QString id;
        QString name;
        bool isHidden = false;
        bool operator==(const Person&) const = default;
    };

    struct Asset
    {
        struct Exif
        {
            std::optional<qint64> exifImageWidth;
            std::optional<qint64> exifImageHeight;
            std::optional<QString> orientation; // "6": compared as text
            std::optional<qint64> fileSizeInByte;
            bool operator==(const Exif&) const = default;
        };

        QString id;
        QString type; // only "IMAGE" is a photo
        std::optional<QString> originalFileName;
        std::optional<QString> originalMimeType;
        std::optional<qint64> width;
        std::optional<qint64> height;
        std::optional<Exif> exifInfo;
        bool operator==(const Asset&) const = default;

        // Width and height in pixels: the server's, else the EXIF ones turned
        // upright; none when neither is known.
        std::optional<QSize> pixelSize() const;
    };

    struct SearchPage
    {
        struct Items
        {
            std::vector<Asset> items;
            std::optional<QString> nextCursor;
        };
        Items assets;
    };

    struct Login
    {
        QString accessToken; // only ever the bearer of the requests that finish a sign-in
        QString name;
    };

    enum class ThumbSize { thumbnail, preview, fullsize };

    // An answer outside 200 to 299 (status 0: no HTTP answer, no server found,
    // not an address). `message` is the sentence to show.
    class APIError : public SourceFailure
    {
    public:
        APIError(int status, QString message);
        int status() const { return m_status; }
        const QString& message() const { return m_message; }
        QString description() const override { return m_message; }

        // The server's own "message" (a text, or a list of texts joined by "; "),
        // else a sentence for the status.
        static QString fromReply(const QByteArray& body, int status);

    private:
        int m_status;
        QString m_message;
    };

    // What the user typed, as a base address: http assumed, only http and https,
    // the paths of Immich's own pages taken off, no query, fragment or user
    // information (a password in an address would end up stored in the clear).
    static std::optional<QUrl> normalizedServer(const QString& typed);
    // An http address without a port, on Immich's default port 2283.
    static std::optional<QUrl> withDefaultPort(const QUrl& url, int defaultPort = 2283);
    // Where a server answers "pong": the base itself, else the base on the
    // default port. Fails with the first ping's transport error, else with
    // "No Immich server answered at that address.".
    static QCoro::Task<QUrl> probe(std::shared_ptr<HttpClient> http, QUrl base, int defaultPort = 2283);

    // The one sentence for any failure of these calls.
    static QString describe(const std::exception& error);
    static QString describe(const std::exception_ptr& error);

    // The permissions of a key the program makes for itself, in this order.
    static const std::vector<QString>& keyPermissions();

    std::shared_ptr<HttpClient> http;
    QUrl base;
    std::optional<QString> apiKey; // sent as "x-api-key"
    std::optional<QString> bearer; // sent as "Authorization: Bearer …"

    // True only for a 2xx {"res":"pong"}.
    QCoro::Task<bool> ping(std::chrono::milliseconds limit) const;
    QCoro::Task<Version> version() const;
    QCoro::Task<User> me() const;
    // The albums that hold something, by name.
    QCoro::Task<std::vector<Album>> albums() const;
    // The people who are not hidden and have a name, by name.
    QCoro::Task<std::vector<Person>> people() const;
    QCoro::Task<qint64> statistics(Json filter) const;
    QCoro::Task<Login> login(QString email, QString password) const;
    // The new key's secret.
    QCoro::Task<QString> createKey(QString name) const;
    // Never fails.
    QCoro::Task<> logout() const;
    QCoro::Task<std::vector<Asset>> randomAssets(Json filter, int count) const;
    QCoro::Task<SearchPage::Items> searchMetadata(Json filter, int pageSize, std::optional<QString> cursor) const;
    QCoro::Task<std::vector<Asset>> smartSearch(QString query, Json filter, int count) const;
    QCoro::Task<QByteArray> thumbnail(QString assetId, ThumbSize size) const;
    QCoro::Task<QByteArray> original(QString assetId) const;

    // The largest JSON answer read, and the largest picture downloaded, whatever
    // the server says the file's size is.
    static constexpr qint64 maxJsonBytes = 16 * 1024 * 1024;
    static constexpr qint64 maxDownloadBytes = 100 * 1024 * 1024;
};

// Reply readers, one per record; each either reads the whole reply or throws JsonError.
namespace immich {
ImmichClient::Version readVersion(const QByteArray& body);
ImmichClient::User readUser(const QByteArray& body);
std::vector<ImmichClient::Album> readAlbums(const QByteArray& body);
std::vector<ImmichClient::Person> readPeople(const QByteArray& body);
qint64 readStatsTotal(const QByteArray& body);
std::vector<ImmichClient::Asset> readAssets(const QByteArray& body);
ImmichClient::SearchPage readSearchPage(const QByteArray& body);
ImmichClient::Login readLogin(const QByteArray& body);
QString readKeySecret(const QByteArray& body);
} // namespace immich

} // namespace korvel
