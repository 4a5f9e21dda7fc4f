#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class RequestLog;
class ServerClock;

// The web side of the stand-in: the page that talks to the program through
// its script bridge (and reports what it heard back to the log), the
// carrier portal's sign-on page, and the microblog service with its OAuth 1.0
// provider (request token, authorisation page, access token, HMAC-SHA1
// signed calls). Tokens live in memory: a restart expires them. As RFC 5849
// 3.2 asks, a signed request is refused when its time stamp is missing or
// more than five minutes off, when its nonce was used with the same time
// stamp and token, or when it names another oauth_version than "1.0".
class WebDesk
{
public:
    static constexpr qint64 kTimeWindow = 300;        // seconds a time stamp may be off
    static constexpr qint64 kRequestTokenLife = 600;  // seconds a request token waits for its exchange
    static constexpr int kMaxStatus = 140;           // characters in a post

    WebDesk(const QVariantMap& settings, const ServerClock& clock);

    using Route = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Registers a POST route (the server reads its body within its limits).
    using PostRoute = std::function<void(const std::string& pattern, Route handler)>;

    // Adds the routes; requests are written to log.
    void install(httplib::Server& http, RequestLog& log, const PostRoute& post);

    // The user the stand-in service signs every authorisation in as.
    static constexpr qint64 kUserId = 1357924680123;
    static inline const QString kScreenName = QStringLiteral("铃声达人");

    // The OAuth 1.0 signature base string of a request (RFC 5849 3.4.1).
    static QByteArray signatureBase(const QString& method, const QString& baseUrl, const QList<QPair<QString, QString>>& params);
    static QByteArray hmacSha1(const QByteArray& key, const QByteArray& text);

private:
    struct Token
    {
        QString secret;
        QString verifier;
        bool authorised = false;
    };

    void bridgePage(const httplib::Request& req, httplib::Response& res);
    void secondPage(const httplib::Request& req, httplib::Response& res);
    void report(const httplib::Request& req, httplib::Response& res);
    void portal(const httplib::Request& req, httplib::Response& res);
    void requestToken(const httplib::Request& req, httplib::Response& res);
    void authorizePage(const httplib::Request& req, httplib::Response& res);
    void authorize(const httplib::Request& req, httplib::Response& res);
    void accessToken(const httplib::Request& req, httplib::Response& res);
    void userShow(const httplib::Request& req, httplib::Response& res);
    void statusUpdate(const httplib::Request& req, httplib::Response& res);

    // Checks the request's signature with the token's secret ("" for none);
    // the oauth_token it carries, or empty when the signature is wrong.
    bool verify(const httplib::Request& req, const QString& tokenSecretOf, QString* token, QString* why);
    QString tokenOf(const httplib::Request& req) const;
    // The request token, when it is known and not expired. Expired ones are
    // dropped on the way. Under m_mutex.
    Token* pendingToken(const QString& token);
    void dropExpiredTokens(qint64 now);
    void logged(const httplib::Request& req, const QString& result, const QList<QPair<QString, QString>>& args = {});

    QString m_consumerKey;
    QString m_consumerSecret;
    QByteArray m_portalKey;
    QByteArray m_portalIv;
    const ServerClock& m_clock;
    RequestLog* m_log = nullptr;
    std::mutex m_mutex;
    QHash<QString, Token> m_requestTokens;
    std::deque<std::pair<qint64, QString>> m_tokenOrder; // issue time, token
    // Nonces seen within the time window ("nonce, time stamp, token"), and
    // their time stamps in order, so that they are forgotten as they leave it.
    QHash<QString, qint64> m_nonces;
    std::multimap<qint64, QString> m_nonceOrder;
    QHash<QString, QString> m_accessTokens; // token -> secret
};
