/*
 * Acts as an OAuth 1.0 client against the server: it gets a request token, has it authorised,
 * exchanges it for an access token and sends signed posts that must be taken or refused. A
 * SignedCall comes from call() or post(), a test changes its parameters, and send() signs whatever
 * it then holds, so the signature fits the changed call. SetUp runs the token flow once and leaves
 * accessToken and accessSecret for post(). The shift field follows the server's moved clock, so
 * that stamps made by now() agree with it after advanceClock().
 */
#include "tests/server/ServerClient.h"

#include "platform/Settings.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using test::RingServerProcess;
using test::ServerClient;

namespace {

using Params = QList<QPair<QString, QString>>;

// One signed call to the microblog stand-in, made as an OAuth 1.0 client
// makes it (RFC 5849): the protocol parameters in the Authorization header,
// the form in the body, HMAC-SHA1 over both.
struct SignedCall
{
    // Joined to the base URL in send(), which signs the joined address as it stands, so the paths
    // used here carry no query.
    QString path;
    Params oauth; // without oauth_signature
    Params form;
    // Second half of the signing key. It stays empty while there is no token yet, as in the
    // request_token call.
    QString tokenSecret;

    // Drops an earlier value first, so that a key is sent once. Moving it to the end of the list
    // does no harm, because send() sorts before signing.
    void set(const QString& key, const QString& value)
    {
        remove(key);
        oauth.append({key, value});
    }
    void remove(const QString& key)
    {
        oauth.removeIf([&](const auto& p) { return p.first == key; });
    }
    // An absent key and an empty value look the same to the caller: both give an empty string.
    QString get(const QString& key) const
    {
        for (const auto& p : oauth)
            if (p.first == key)
                return p.second;
        return QString();
    }
};

class OAuthProvider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({QStringLiteral("--test-control")})) << server.errorOutput().toStdString();
        const QStringList access = authorise();
        ASSERT_EQ(access.size(), 2);
        accessToken = access.at(0);
        accessSecret = access.at(1);
    }

    qint64 now() const { return QDateTime::currentSecsSinceEpoch() + shift; }

    // The shift moves only after the server took the option, as a failed ASSERT_EQ leaves this
    // function before the addition. It does not end the calling test.
    void advanceClock(qint64 seconds)
    {
        ASSERT_EQ(client.get(server.baseUrl() + QStringLiteral("/_test/options?advance-clock=%1").arg(seconds)).status, 200);
        shift += seconds;
    }

    // The counter gives n1, n2 and so on, so calls built by one fixture have different nonces
    // unless a test sets one. Without a token the oauth_token parameter is left out altogether, as
    // the first step of the flow needs.
    SignedCall call(const QString& path, const QString& token = QString(), const QString& secret = QString())
    {
        SignedCall c;
        c.path = path;
        c.oauth = {{QStringLiteral("oauth_consumer_key"), settings.value(QStringLiteral("weibokey")).toString()},
                   {QStringLiteral("oauth_nonce"), QStringLiteral("n%1").arg(++nonces)},
                   {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
                   {QStringLiteral("oauth_timestamp"), QString::number(now())},
                   {QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
        if (!token.isEmpty())
            c.oauth.append({QStringLiteral("oauth_token"), token});
        c.tokenSecret = secret;
        return c;
    }

    SignedCall post(const QString& text)
    {
        SignedCall c = call(QStringLiteral("/weibo/statuses/update.json"), accessToken, accessSecret);
        c.form = {{QStringLiteral("status"), text}};
        return c;
    }

    ServerClient::Reply send(const SignedCall& c)
    {
        const QString url = server.baseUrl() + c.path;
        QList<QPair<QByteArray, QByteArray>> pairs;
        for (const auto& [k, v] : c.oauth + c.form)
            pairs.append({QUrl::toPercentEncoding(k), QUrl::toPercentEncoding(v)});
        // OAuth sorts the pairs after encoding them: by name, then by value where names are equal,
        // which is how QPair compares.
        std::sort(pairs.begin(), pairs.end());
        QByteArray normalised;
        for (const auto& [k, v] : pairs)
            normalised += (normalised.isEmpty() ? "" : "&") + k + '=' + v;
        // The joined pairs are encoded a second time here. A status of "a b" becomes status=a%20b
        // in the list above and status%3Da%2520b in the base string.
        const QByteArray base = "POST&" + QUrl::toPercentEncoding(url) + '&' + QUrl::toPercentEncoding(QString::fromLatin1(normalised));
        // The '&' stands in the key even when the token secret is empty, as OAuth requires.
        const QByteArray key = QUrl::toPercentEncoding(settings.value(QStringLiteral("weibosecret")).toString()) + '&'
            + QUrl::toPercentEncoding(c.tokenSecret);
        const QByteArray signature = QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
        QByteArray header = "OAuth ";
        // The signature is added to the header only, after the base string was made, because it
        // cannot cover itself.
        for (const auto& [k, v] : c.oauth + Params{{QStringLiteral("oauth_signature"), QString::fromLatin1(signature)}})
            header += QUrl::toPercentEncoding(k) + "=\"" + QUrl::toPercentEncoding(v) + "\", ";
        header.chop(2);
        QByteArray body;
        // Encoded the same way as the signed pairs, a space as %20 and not as a plus sign, so the
        // server reads back the text that was signed.
        for (const auto& [k, v] : c.form)
            body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
        return client.post(url, body, "application/x-www-form-urlencoded", {{"Authorization", header}});
    }

    static QUrlQuery form(const ServerClient::Reply& reply) { return QUrlQuery(QString::fromUtf8(reply.body)); }

    // A request token, authorised on the service's page: token, secret, verifier.
    QStringList authorisedRequestToken()
    {
        SignedCall c = call(QStringLiteral("/oauth/request_token"));
        // The value oob is OAuth's out-of-band callback: the verifier is shown on a page instead
        // of being sent to an address, which is why it is picked out of the HTML below.
        c.set(QStringLiteral("oauth_callback"), QStringLiteral("oob"));
        const QUrlQuery temporary = form(send(c));
        const QString token = temporary.queryItemValue(QStringLiteral("oauth_token"));
        const ServerClient::Reply page =
            client.get(server.baseUrl() + QStringLiteral("/oauth/authorize/answer?oauth_token=") + token);
        // Without a six-digit code on the page this is an empty string. The list returned still
        // has three entries, so callers may index it and must check the verifier's size instead.
        const QString verifier =
            QRegularExpression(QStringLiteral("<b>(\\d{6})</b>")).match(QString::fromUtf8(page.body)).captured(1);
        return {token, temporary.queryItemValue(QStringLiteral("oauth_token_secret")), verifier};
    }

    // Takes the list in the order authorisedRequestToken() gives it. The request token's own
    // secret signs this call, not an access secret.
    ServerClient::Reply exchange(const QStringList& request)
    {
        SignedCall c = call(QStringLiteral("/oauth/access_token"), request.at(0), request.at(1));
        c.set(QStringLiteral("oauth_verifier"), request.at(2));
        return send(c);
    }

    // An empty list means that the exchange gave no token; the size check in SetUp then stops the
    // test before at(0) is read.
    QStringList authorise()
    {
        const QUrlQuery access = form(exchange(authorisedRequestToken()));
        const QString token = access.queryItemValue(QStringLiteral("oauth_token"));
        if (token.isEmpty())
            return {};
        return {token, access.queryItemValue(QStringLiteral("oauth_token_secret"))};
    }

    // The result the provider logged for the last request to the path.
    QString lastResult(const QString& path) const
    {
        // Log lines are split at tabs: field 2, counted from zero, is the path, and the result
        // starts at field 4. The last matching line wins, and no match gives an empty string.
        QString result;
        for (const QString& line : server.requestLog())
            if (line.section(QLatin1Char('\t'), 2, 2) == path)
                result = line.section(QLatin1Char('\t'), 4);
        return result;
    }

    // Declared before the client, which is built from it: members are made in this order and
    // destroyed in reverse, so the server outlives its client.
    RingServerProcess server;
    ServerClient client{server};
    const QVariantMap settings = plat::Settings::defaults();
    QString accessToken;
    QString accessSecret;
    qint64 shift = 0;
    int nonces = 0;
};

struct Refusal
{
    const char* name;
    // Changes a fresh signed post; with a previous post, that one is sent first (and taken).
    std::function<void(SignedCall& call, const SignedCall* previous)> change;
    // Must be true for a change that reads previous, such as those from sameNonceAs, since it is
    // handed a null pointer otherwise.
    bool afterPrevious;
    int status;
    // Compared as a prefix, so the logged result may go on after it.
    const char* logged;
};

} // namespace

// Replays, time stamps, versions and lengths: each row a signed post, refused
// (or taken) for what RFC 5849 3.2 and the service's 140 characters ask.
TEST_F(OAuthProvider, RefusesReplaysStaleTimeStampsOtherVersionsAndLongPosts)
{
    const QString kPath = QStringLiteral("/weibo/statuses/update.json");
    const auto keep = [](SignedCall&, const SignedCall*) {};
    // The inner function calls now() when its row runs, not when the table is built, so time spent
    // on earlier rows does not add to a stamp's age.
    const auto stamp = [this](qint64 offset) {
        return [this, offset](SignedCall& c, const SignedCall*) {
            c.set(QStringLiteral("oauth_timestamp"), QString::number(now() + offset));
        };
    };
    const auto sameNonceAs = [](bool sameStamp, bool sameText) {
        return [sameStamp, sameText](SignedCall& c, const SignedCall* previous) {
            c.set(QStringLiteral("oauth_nonce"), previous->get(QStringLiteral("oauth_nonce")));
            const qint64 before = previous->get(QStringLiteral("oauth_timestamp")).toLongLong();
            // A stamp one second earlier is enough to make the used nonce acceptable again: nonce
            // and time stamp are judged as a pair.
            c.set(QStringLiteral("oauth_timestamp"), QString::number(sameStamp ? before : before - 1));
            if (sameText)
                c.form = previous->form;
        };
    };
    const auto text = [](const QString& status) { return [status](SignedCall& c, const SignedCall*) { c.form = {{QStringLiteral("status"), status}}; }; };
    // The stamps lie on both sides of the tolerance: 180 seconds either way is taken, 600 is
    // refused. Changes are made before signing, so a row is refused for the rule it names; only
    // the altered token secret breaks the signature. The 140 emoji take 280 UTF-16 units in a
    // QString and are still taken, so the limit cannot be counting those units.
    const Refusal rows[] = {
        {"a fresh post", keep, false, 200, "status=200 verified"},
        {"the same request again", sameNonceAs(true, true), true, 401, "status=401 replay"},
        {"a used nonce and time stamp with another text", sameNonceAs(true, false), true, 401, "status=401 replay"},
        {"a used nonce with another time stamp", sameNonceAs(false, false), true, 200, "status=200 verified"},
        {"no time stamp", [](SignedCall& c, const SignedCall*) { c.remove(QStringLiteral("oauth_timestamp")); }, false, 401, "status=401 timestamp"},
        {"time stamp zero", [](SignedCall& c, const SignedCall*) { c.set(QStringLiteral("oauth_timestamp"), QStringLiteral("0")); }, false, 401, "status=401 timestamp"},
        {"time stamp not a number", [](SignedCall& c, const SignedCall*) { c.set(QStringLiteral("oauth_timestamp"), QStringLiteral("1e9")); }, false, 401, "status=401 timestamp"},
        {"time stamp a year old", stamp(-365 * 86400), false, 401, "status=401 timestamp"},
        {"time stamp ten minutes old", stamp(-600), false, 401, "status=401 timestamp"},
        {"time stamp ten minutes ahead", stamp(600), false, 401, "status=401 timestamp"},
        {"time stamp three minutes old", stamp(-180), false, 200, "status=200 verified"},
        {"time stamp three minutes ahead", stamp(180), false, 200, "status=200 verified"},
        {"no nonce", [](SignedCall& c, const SignedCall*) { c.remove(QStringLiteral("oauth_nonce")); }, false, 401, "status=401 nonce"},
        {"version 2.0", [](SignedCall& c, const SignedCall*) { c.set(QStringLiteral("oauth_version"), QStringLiteral("2.0")); }, false, 401, "status=401 version"},
        {"no version", [](SignedCall& c, const SignedCall*) { c.remove(QStringLiteral("oauth_version")); }, false, 200, "status=200 verified"},
        {"another token secret", [](SignedCall& c, const SignedCall*) { c.tokenSecret += QLatin1Char('x'); }, false, 401, "status=401 signature"},
        {"140 characters", text(QString(140, QChar(0x4E2D))), false, 200, "status=200 verified"},
        {"140 characters beyond the basic plane", text(QString::fromUtf8("😀").repeated(140)), false, 200, "status=200 verified"},
        {"141 characters", text(QString(141, QLatin1Char('a'))), false, 400, "status=400 too_long"},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<SignedCall> previous;
        if (row.afterPrevious) {
            previous = post(QStringLiteral("第一条 %1").arg(nonces));
            // The earlier post must be taken, or its nonce would not count as used and a replay
            // row would prove nothing.
            ASSERT_EQ(send(*previous).status, 200);
        }
        SignedCall c = post(QStringLiteral("一条微博 %1").arg(nonces));
        row.change(c, previous ? &*previous : nullptr);
        const ServerClient::Reply reply = send(c);
        EXPECT_EQ(reply.status, row.status) << reply.body.toStdString();
        EXPECT_TRUE(lastResult(kPath).startsWith(QString::fromLatin1(row.logged))) << lastResult(kPath).toStdString();
        if (row.status != 200) {
            EXPECT_FALSE(reply.json().value(QStringLiteral("error")).toString().isEmpty()) << "the refusal says why";
        }
    }
}

// A request token waits ten minutes for its exchange, then it is gone: its
// page and its exchange are refused, though it was authorised.
TEST_F(OAuthProvider, RequestTokensNeverExchangedExpire)
{
    const QStringList late = authorisedRequestToken();
    ASSERT_EQ(late.size(), 3);
    // A full verifier shows that the page did authorise this token, so its later refusal is due to
    // age.
    ASSERT_EQ(late.at(2).size(), 6);
    const QStringList inTime = authorisedRequestToken();
    // Both tokens are issued before the clock moves. At 599 seconds the one is exchanged in time;
    // two more make 601, past the ten minutes, for the other.
    advanceClock(599);
    EXPECT_EQ(exchange(inTime).status, 200);
    advanceClock(2);
    // The call is stamped by now(), which includes the shift, so a stale time stamp is not what
    // causes this 401.
    EXPECT_EQ(exchange(late).status, 401);
    EXPECT_EQ(client.get(server.baseUrl() + QStringLiteral("/oauth/authorize?oauth_token=") + late.at(0)).status, 400);
    // A new one still works on the moved clock.
    const QUrlQuery access = form(exchange(authorisedRequestToken()));
    EXPECT_FALSE(access.queryItemValue(QStringLiteral("oauth_token")).isEmpty());
}
