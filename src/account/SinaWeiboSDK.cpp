/*
 * Runs the sign-on to the microblog service and the signed calls made with its token.
 * sina_weibo_authorization asks for a request token and hands the page address to the caller,
 * continueWithVerifier trades the typed code for an access token, and the grant stores the token
 * before it answers. Results leave through the one target and action of setTarget_action, so these
 * must be set before an operation starts, and operations that overlap answer to the same action.
 */
#include "account/SinaWeiboSDK.h"

#include "core/Global.h"
#include "platform/CredentialStore.h"
#include "platform/Delivery.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOAuth1>
#include <QOAuthOobReplyHandler>

namespace {

// Reading consumes the reply's body, so this works once per reply. A body that is empty, broken or
// not an object gives an empty map, which the callers notice by the missing "id".
QVariantMap jsonObject(QNetworkReply* reply)
{
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

} // namespace

SinaWeiboSDK* SinaWeiboSDK::instance()
{
    static SinaWeiboSDK* sdk = new SinaWeiboSDK;
    return sdk;
}

SinaWeiboSDK::SinaWeiboSDK() : m_network(new QNetworkAccessManager(this)) {}

QString SinaWeiboSDK::serviceAddress() const
{
    return plat::Settings::address(QStringLiteral("weibourl"));
}

QUrl SinaWeiboSDK::endpoint(const QString& path) const
{
    return QUrl(serviceAddress() + path);
}

QOAuth1* SinaWeiboSDK::engine()
{
    // One engine serves until sina_weibo_exit deletes it. The key, the secret and the three
    // sign-on addresses are read when it is built, so a changed setting reaches them only with the
    // next engine.
    if (m_engine)
        return m_engine;
    m_engine = new QOAuth1(plat::Settings::value(QStringLiteral("weibokey")),
                           plat::Settings::value(QStringLiteral("weibosecret")), m_network, this);
    // The access token's reply names the account; heard before the engine
    // takes the tokens and reports the grant.
    auto* handler = new QOAuthOobReplyHandler(m_engine);
    connect(handler, &QAbstractOAuthReplyHandler::tokensReceived, this, [this](const QVariantMap& tokens) {
        m_grantedUser = tokens.value(QStringLiteral("user_id")).toString();
    });
    m_engine->setReplyHandler(handler);
    m_engine->setSignatureMethod(QOAuth1::SignatureMethod::Hmac_Sha1);
    m_engine->setTemporaryCredentialsUrl(endpoint(QStringLiteral("/oauth/request_token")));
    m_engine->setAuthorizationUrl(endpoint(QStringLiteral("/oauth/authorize")));
    m_engine->setTokenCredentialsUrl(endpoint(QStringLiteral("/oauth/access_token")));
    connect(m_engine, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& page) {
        // The function is taken out before it is called, so it runs at most once, and a new one
        // set during the call is not wiped.
        if (auto ready = std::exchange(m_pageReady, nullptr))
            ready(page);
    });
    connect(m_engine, &QAbstractOAuth::granted, this, [this] {
        // Stored before the answer, so an action that looks up the binding finds it.
        storeAuthData();
        answer(true);
    });
    // A stored binding signs on without a new authorisation.
    const QJsonObject stored = QJsonDocument::fromJson(plat::CredentialStore::value(kAuthDataName)).object();
    // Without a stored token the engine stays unauthorised and sina_weibo_authorization has to
    // fetch one.
    if (!stored.value(QStringLiteral("token")).toString().isEmpty())
        m_engine->setTokenCredentials(stored.value(QStringLiteral("token")).toString(),
                                      stored.value(QStringLiteral("secret")).toString());
    return m_engine;
}

bool SinaWeiboSDK::isAuthorised() const
{
    // During the sign-on the engine holds the temporary token and its secret in the same two
    // places, so both being filled is not enough; the status tells them from an access token.
    return m_engine && !m_engine->token().isEmpty() && !m_engine->tokenSecret().isEmpty()
        && m_engine->status() != QAbstractOAuth::Status::TemporaryCredentialsReceived;
}

bool SinaWeiboSDK::isBound()
{
    return plat::UserDefaults::contains(Global::kSinaUserNameKey);
}

void SinaWeiboSDK::setTarget_action(QObject* target, Result action)
{
    m_target = target;
    m_action = std::move(action);
}

void SinaWeiboSDK::answer(const QVariant& first, const QVariant& second)
{
    if (!m_target || !m_action)
        return;
    // A copy: the action may set another target.
    const Result action = m_action;
    plat::Delivery::deliver(m_target, [&] { action(first, second); });
}

void SinaWeiboSDK::storeAuthData()
{
    const QJsonObject data{{QStringLiteral("token"), m_engine->token()},
                           {QStringLiteral("secret"), m_engine->tokenSecret()}};
    plat::CredentialStore::setValue(kAuthDataName, QJsonDocument(data).toJson(QJsonDocument::Compact));
    // A token reply without "user_id" leaves the user name in the defaults as it was.
    if (!m_grantedUser.isEmpty())
        plat::UserDefaults::setValue(Global::kSinaUserNameKey, m_grantedUser);
}

void SinaWeiboSDK::sina_weibo_exit()
{
    // A fresh engine: the next authorisation starts from a new request token.
    delete m_engine;
    // engine() tests this pointer, so it must be null after the deletion or the next call would
    // return a dead object. The reply handler is a child of the engine and goes with it.
    m_engine = nullptr;
    m_pageReady = nullptr;
    plat::CredentialStore::remove(kAuthDataName);
    plat::UserDefaults::remove(Global::kSinaUserNameKey);
    plat::UserDefaults::remove(Global::kSinaScreenNameKey);
}

void SinaWeiboSDK::sina_weibo_authorization(std::function<void(const QUrl&)> ready)
{
    // Called before isAuthorised(), because building the engine is what loads a stored token.
    QOAuth1* oauth = engine();
    if (isAuthorised()) {
        ready(QUrl());
        return;
    }
    m_pageReady = std::move(ready);
    oauth->grant();
}

void SinaWeiboSDK::continueWithVerifier(const QString& verifier)
{
    // A code is of use only between the request token and the access token; at other moments the
    // answer is false and the service is not asked.
    if (!m_engine || m_engine->status() != QAbstractOAuth::Status::TemporaryCredentialsReceived) {
        answer(false);
        return;
    }
    m_engine->continueGrantWithVerifier(verifier);
}

void SinaWeiboSDK::refuse()
{
    answer(false);
}

void SinaWeiboSDK::sina_weibo_getUserName()
{
    // The name is read as a number; a missing or non-numeric one becomes 0 and is sent as that.
    const QString user = plat::UserDefaults::value(Global::kSinaUserNameKey).toString();
    QNetworkReply* reply = engine()->get(endpoint(QStringLiteral("/weibo/users/show.json")),
                                         {{QStringLiteral("uid"), QString::number(user.toLongLong())}});
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // The deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        const QVariantMap user = jsonObject(reply);
        // Both are required: a reply can arrive without a network error and still not describe a
        // user.
        answer(reply->error() == QNetworkReply::NoError && user.contains(QStringLiteral("id")) ? QVariant(user) : QVariant());
    });
}

void SinaWeiboSDK::sina_weibo_post_status(const QString& text)
{
    // The form body is escaped by hand: QOAuth1's own leaves "+" (and more)
    // as it is, which a form decoder reads as a blank, so the provider signs
    // another text and refuses the post. Only letters, digits and "-._~"
    // stay; the signature is made over the body as a form decoder reads it.
    const QByteArray body = "status=" + QUrl::toPercentEncoding(text);
    QNetworkRequest request(endpoint(QStringLiteral("/weibo/statuses/update.json")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The content type must be set before this, since the engine adds the body's fields to the
    // signature only for a form. The bytes signed are the bytes posted: the text "a+b c" goes out
    // as "status=a%2Bb%20c".
    engine()->prepareRequest(&request, "POST", body);
    QNetworkReply* reply = m_network->post(request, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariantMap body = jsonObject(reply);
        const bool failed = reply->error() != QNetworkReply::NoError || !body.contains(QStringLiteral("id"));
        // Here true means failure, the opposite of the sign-on's answer, and the reply goes along
        // in both cases.
        answer(failed, body);
    });
}
