#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QOAuth1;

// The microblog account: an OAuth 1.0 client (HMAC-SHA1) on the service's
// request-token, authorisation and access-token endpoints, with the
// application key and secret of the settings ("weibokey", "weibosecret";
// the service at "weibourl", by default the server's address). The bound
// account is "sina_username" and "screen_name" in the user defaults; the
// token and its secret ("authData") stay in the credential store. One for
// the process, main thread only. Tokens and secrets are never logged.
class SinaWeiboSDK : public QObject
{
    Q_OBJECT
public:
    // A result: one or two values (authorised or not; a user; failed and reply).
    using Result = std::function<void(const QVariant& first, const QVariant& second)>;

    static SinaWeiboSDK* instance();

    // Where the next result goes; it is called only while the target lives.
    void setTarget_action(QObject* target, Result action);
    // Signs the engine out and forgets the bound account.
    void sina_weibo_exit();
    // The address of the service's authorisation page, after a request token
    // (ready gets it, or an empty address when the engine is authorised
    // already or no token came).
    void sina_weibo_authorization(std::function<void(const QUrl& page)> ready);
    // The user typed nothing: the code read from the service's page. The
    // result is true once the access token came, false otherwise.
    void continueWithVerifier(const QString& verifier);
    // The authorisation was refused on the service's page: the result is false.
    void refuse();
    // The bound user's dictionary, or none.
    void sina_weibo_getUserName();
    // Posts the text; the result is (failed, reply).
    void sina_weibo_post_status(const QString& text);

    bool isAuthorised() const;
    static bool isBound();
    QString serviceAddress() const;

    static inline const QString kAuthDataName = QStringLiteral("authData");

private:
    SinaWeiboSDK();
    QOAuth1* engine();
    void answer(const QVariant& first, const QVariant& second = QVariant());
    void storeAuthData();
    QUrl endpoint(const QString& path) const;

    QNetworkAccessManager* m_network = nullptr;
    QOAuth1* m_engine = nullptr;
    QPointer<QObject> m_target;
    Result m_action;
    std::function<void(const QUrl&)> m_pageReady;
    QString m_grantedUser;
};
