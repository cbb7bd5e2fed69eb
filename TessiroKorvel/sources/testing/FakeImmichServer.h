#pragma once

#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/JsonCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace korvel::testing {

// An Immich photo server on loopback for tests, answering the endpoints the
// program uses with replies shaped like the real server's (extra keys and
// all). It checks what a careful server checks: the key or the login's
// token on every private endpoint, the request bodies, and, since the client
// sends query items in ascending order of their names, that order. Whatever
// it finds wrong is answered 400 with the server's validation message and kept
// in `faults()`, which a passing test expects empty.
//
// Any endpoint can be made to misbehave: a status with the server's JSON
// error, a status without a body, silence (an answer that never comes),
// malformed JSON, or an answer cut short.
class FakeImmichServer
{
public:
    struct Asset
    {
        QString id;
        QString type = QStringLiteral("IMAGE");
        std::optional<int> width;
        std::optional<int> height;
        Json exifInfo = nullptr; // the "exifInfo" object as sent, null for none
        bool favorite = false;
        QStringList albums;
        QStringList people;
        QByteArray original;
        QByteArray fullsize;
        QByteArray preview;
    };

    struct Album
    {
        QString id;
        QString albumName;
        int assetCount = 0;
        std::optional<bool> shared;
    };

    struct Person
    {
        QString id;
        QString name;
        bool isHidden = false;
    };

    struct CreatedKey
    {
        QString name;
        QStringList permissions;
        QString secret;
    };

    struct Misbehaviour
    {
        enum class Kind { status, bareStatus, silent, malformed, cutShort };
        Kind kind = Kind::status;
        int status = 500;
        QString message; // the server's "message" for `status`; empty: its usual one
    };

    FakeImmichServer();

    QUrl url(const QString& path = QString()) const { return m_http.url(path); }
    TestHttpServer& http() { return m_http; }

    // Accepted API keys; a login's key made through "api-keys" joins them.
    void acceptKey(const QString& key) { m_keys.insert(key); }
    void addAccount(const QString& email, const QString& password, const QString& name);
    void setUser(const QString& id, const QString& name);
    void setVersion(int major, int minor, int patch);
    void addAlbum(Album album) { m_albums.push_back(std::move(album)); }
    void addPerson(Person person) { m_people.push_back(std::move(person)); }
    void addAsset(Asset asset) { m_assets.push_back(std::move(asset)); }
    // Every request to `path` ("/api/albums") misbehaves so until cleared.
    void misbehave(const QString& path, Misbehaviour how) { m_misbehaviours[path] = how; }
    void behave(const QString& path) { m_misbehaviours.erase(path); }

    const QStringList& faults() const { return m_faults; }
    const std::vector<CreatedKey>& createdKeys() const { return m_createdKeys; }
    int logouts() const { return m_logouts; }
    // Login tokens handed out and not yet signed out.
    int openSessions() const { return int(m_tokens.size()); }
    // The bodies sent to `path`, parsed.
    std::vector<Json> bodiesOf(const QString& path) const;
    const std::vector<HttpRequest>& requests() const { return m_http.requests(); }

private:
    using Handler = void (FakeImmichServer::*)(const HttpExchange&, const Json& body);
    void handle(
        const QString& path, const QByteArray& method, bool open, std::optional<QByteArray> query, Handler handler);
    bool fault(const HttpExchange& exchange, const QString& what);
    bool signedIn(const HttpRequest& request) const;
    Json assetJson(const Asset& asset) const;
    std::vector<const Asset*> matching(const Json& filter, const HttpExchange& exchange, bool& ok);

    void ping(const HttpExchange&, const Json&);
    void version(const HttpExchange&, const Json&);
    void me(const HttpExchange&, const Json&);
    void albums(const HttpExchange&, const Json&);
    void people(const HttpExchange&, const Json&);
    void statistics(const HttpExchange&, const Json&);
    void login(const HttpExchange&, const Json&);
    void logout(const HttpExchange&, const Json&);
    void createKey(const HttpExchange&, const Json&);
    void random(const HttpExchange&, const Json&);
    void metadata(const HttpExchange&, const Json&);
    void smart(const HttpExchange&, const Json&);
    void picture(const HttpExchange&, const Json&);

    TestHttpServer m_http;
    std::set<QString> m_keys;
    std::set<QString> m_tokens;
    struct Account
    {
        QString password;
        QString name;
    };
    std::map<QString, Account> m_accounts;
    QString m_userId = QStringLiteral("8f4c27a2-5b1e-4c0e-9d8e-3b7c1f2a9e10");
    QString m_userName = QStringLiteral("Ada");
    int m_version[3] = { 1, 135, 3 };
    std::vector<Album> m_albums;
    std::vector<Person> m_people;
    std::vector<Asset> m_assets;
    std::map<QString, Misbehaviour> m_misbehaviours;
    QStringList m_faults;
    std::vector<CreatedKey> m_createdKeys;
    int m_logouts = 0;
    int m_made = 0;
};

} // namespace korvel::testing
