#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class RequestLog;

// The web side of the stand-in: the page that talks to the program through
// its script bridge (and reports what it heard back to the log), the
// carrier portal's sign-on page, and the microblog service with its OAuth 1.0
// provider (request token, authorisation page, access token, HMAC-SHA1
// signed calls). Tokens live in memory: a restart expires them.
class WebDesk
{
public:
    explicit WebDesk(const QVariantMap& settings);

    // Adds the routes; requests are written to log.
    void install(httplib::Server& http, RequestLog& log);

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
    void logged(const httplib::Request& req, const QString& result, const QList<QPair<QString, QString>>& args = {});

    QString m_consumerKey;
    QString m_consumerSecret;
    QByteArray m_portalKey;
    QByteArray m_portalIv;
    RequestLog* m_log = nullptr;
    std::mutex m_mutex;
    QHash<QString, Token> m_requestTokens;
    QHash<QString, QString> m_accessTokens; // token -> secret
};
