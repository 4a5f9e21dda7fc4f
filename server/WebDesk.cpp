/*
 * Answers the web requests of a client program: a page that exercises a script bridge, a carrier
 * sign-on page, and an OAuth 1.0 provider with two signed calls behind it. install binds the
 * routes to the handlers, and every handler writes a log line before it answers. The OAuth path
 * runs through requestToken, authorizePage, authorize and accessToken to userShow or statusUpdate,
 * each step relying on what an earlier one left in the token tables. m_mutex guards those tables
 * and the remembered nonces. verify takes that mutex itself, so a handler copies the secret it
 * needs, releases the lock and only then verifies.
 */
#include "server/WebDesk.h"

#include "platform/Crypto.h"
#include "server/RequestLog.h"
#include "server/ServerClock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace {

using Params = QList<QPair<QString, QString>>;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

void sendHtml(httplib::Response& res, const QString& html, int status = 200)
{
    res.status = status;
    res.set_content(html.toStdString(), "text/html; charset=utf-8");
}

void sendJson(httplib::Response& res, const QJsonObject& body, int status = 200)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

// Gives two hex digits per byte, so 16 bytes make 32 characters that need no escaping in a
// form-encoded reply. The generator fills whole 32-bit words, so bytes must be a multiple of 4; a
// remainder would stay uninitialised.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// The query's and the form body's parameters, decoded. Form bodies reach
// the handlers as plain bytes (see RingServer): they are read here.
Params requestParams(const httplib::Request& req)
{
    Params params;
    for (const auto& [key, value] : req.params)
        params.append({qs(key), qs(value)});
    // The body is split at '&' before anything is decoded, so an encoded '&' or '=' stays inside
    // its value. Empty pieces are skipped and a name without '=' gets an empty value: "a=1&&b"
    // yields a="1" and b="".
    if (req.method == "POST") {
        for (const QByteArray& pair : QByteArray::fromStdString(req.body).split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            // The plus signs become spaces before the percent decoding; the other way round, a
            // real plus sent as %2B would turn into a space too.
            auto decode = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
            params.append({decode(pair.left(eq < 0 ? pair.size() : eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1))});
        }
    }
    return params;
}

// The oauth_* parameters of the Authorization header, decoded.
Params headerParams(const httplib::Request& req)
{
    Params params;
    QString header = qs(req.get_header_value("Authorization")).trimmed();
    if (!header.startsWith(QLatin1String("OAuth "), Qt::CaseInsensitive))
        return params;
    // Splitting at commas works on the still encoded text: a comma within a value arrives as %2C
    // and is decoded only after the split.
    for (const QString& part : header.mid(6).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = QUrl::fromPercentEncoding(part.left(eq).trimmed().toLatin1());
        QString value = part.mid(eq + 1).trimmed();
        // The size test matters for a value that is a single quote mark, which both starts and
        // ends with one.
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        // realm is left out because the signature does not cover it; passing it on would make
        // signatureBase differ from the client's.
        if (key != QLatin1String("realm"))
            params.append({key, QUrl::fromPercentEncoding(value.toLatin1())});
    }
    return params;
}

// The first match wins, so in a list built as header plus request parameters the header takes
// precedence. A missing key and an empty value look alike here; has() tells them apart.
QString value(const Params& params, const QString& key)
{
    for (const auto& p : params)
        if (p.first == key)
            return p.second;
    return QString();
}

bool has(const Params& params, const QString& key)
{
    return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == key; });
}

// Accepts plain digits only, with no sign or space. Twelve digits always fit a qint64, so the
// conversion that follows in verify cannot overflow.
bool isCount(const QString& text)
{
    return !text.isEmpty() && text.size() <= 12
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The service's answer to a refused signed call.
void refuseCall(httplib::Response& res, const QString& why)
{
    sendJson(res, {{QStringLiteral("error"), why}, {QStringLiteral("error_code"), 21327}}, 401);
}

// The query steers this page: "post" lists the notifications to send, "own" installs a bridge made
// by the page, "nullname" sends a null name in openDiy, and "leave" moves on to the second page.
// The script looks for window.jsBridge every 20 ms and starts when it is an object. With its own
// bridge the posts are 50 ms apart, so three of them go at about 50, 100 and 150 ms and the move
// follows at 200 ms.
const char kBridgePage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=320">
<title>活动专区</title>
<style>body{font-family:sans-serif;margin:12px;color:#333}h3{color:#2a6fb0}a{color:#2a6fb0}</style>
<script>
var params = new URLSearchParams(location.search);
function report(what) { fetch('/webapp/report?' + what + '&at=' + Date.now()); }
function recordUrlNotify(id) { report('recordUrl=' + encodeURIComponent(id)); }
var infos = {
    reLogin: null,
    openDiy: {id: 12, name: params.get('nullname') ? null : '我的歌', style: 'rock'},
    share: {url: 'http://127.0.0.1/share/12', title: '好歌分享', description: '快来听我的铃声'},
    hideToolbar: null,
    showToolbar: null
};
if (params.get('own')) {
    // A page that brings a bridge of its own and posts as the program's would.
    var queue = {}, nextId = 1;
    window.jsBridge = {
        postNotification: function (name, info) {
            var id = nextId++;
            queue[id] = JSON.stringify({name: name, userInfo: info});
            setTimeout(function () { location.href = 'jsbridge://PostNotificationWithId-' + id; }, 50 * id);
        },
        popNotificationObject: function (id) { var t = queue[id]; delete queue[id]; return t; }
    };
}
function start() {
    var list = (params.get('post') || '').split(',').filter(function (x) { return x; });
    list.forEach(function (name) { jsBridge.postNotification(name, infos[name]); });
    report('bridge=' + (params.get('own') ? 'own' : 'program') + '&posted=' + list.join(','));
    // Moving on after the last post: none of them is still under way then.
    if (params.get('leave'))
        setTimeout(function () { location.href = '/webapp/second.html'; }, 50 * (list.length + 1));
}
var waiting = setInterval(function () {
    if (typeof window.jsBridge == 'object') { clearInterval(waiting); start(); }
}, 20);
</script></head>
<body><h3>DIY铃声大赛</h3><p>录一段你的声音，做成铃声，参加本周的活动。</p>
<p><a id="next" href="/webapp/second.html">活动规则</a></p></body></html>)HTML";

const char kSecondPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>活动规则</title></head>
<body style="font-family:sans-serif;margin:12px"><h3>活动规则</h3><p>每人每周可上传三首作品。</p></body></html>)HTML";

} // namespace

// Settings that are absent become empty values. The portal key and vector are used as the UTF-8
// bytes of their text; main refuses to start unless the vector has 8 of them. The clock is held by
// reference and must outlive this object.
WebDesk::WebDesk(const QVariantMap& settings, const ServerClock& clock)
    : m_consumerKey(settings.value(QStringLiteral("weibokey")).toString())
    , m_consumerSecret(settings.value(QStringLiteral("weibosecret")).toString())
    , m_portalKey(settings.value(QStringLiteral("portalkey")).toString().toUtf8())
    , m_portalIv(settings.value(QStringLiteral("portaliv")).toString().toUtf8())
    , m_clock(clock)
{
}

// Must run before any request is handled, since logged() uses the pointer set here. The handlers
// capture this and the log is kept as a pointer, so both have to outlive the serving of requests.
void WebDesk::install(httplib::Server& http, RequestLog& log, const PostRoute& post)
{
    m_log = &log;
    http.Get("/webapp/bridge.html", [this](const auto& req, auto& res) { bridgePage(req, res); });
    http.Get("/webapp/second.html", [this](const auto& req, auto& res) { secondPage(req, res); });
    http.Get("/webapp/report", [this](const auto& req, auto& res) { report(req, res); });
    http.Get(R"(/login/PhoneMobileController/5abc)", [this](const auto& req, auto& res) { portal(req, res); });
    post("/oauth/request_token", [this](const auto& req, auto& res) { requestToken(req, res); });
    http.Get("/oauth/authorize", [this](const auto& req, auto& res) { authorizePage(req, res); });
    http.Get("/oauth/authorize/answer", [this](const auto& req, auto& res) { authorize(req, res); });
    post("/oauth/access_token", [this](const auto& req, auto& res) { accessToken(req, res); });
    http.Get("/weibo/users/show.json", [this](const auto& req, auto& res) { userShow(req, res); });
    post("/weibo/statuses/update.json", [this](const auto& req, auto& res) { statusUpdate(req, res); });
}

// Logs the path without its query; parameters reach the log only when a handler passes them in
// args.
void WebDesk::logged(const httplib::Request& req, const QString& result, const QList<QPair<QString, QString>>& args)
{
    m_log->write(qs(req.method), qs(req.path), args, result);
}

// ---- the bridge page -----------------------------------------------------

void WebDesk::bridgePage(const httplib::Request& req, httplib::Response& res)
{
    logged(req, QStringLiteral("status=200"));
    sendHtml(res, QString::fromUtf8(kBridgePage));
}

void WebDesk::secondPage(const httplib::Request& req, httplib::Response& res)
{
    logged(req, QStringLiteral("status=200"));
    sendHtml(res, QString::fromUtf8(kSecondPage));
}

void WebDesk::report(const httplib::Request& req, httplib::Response& res)
{
    Params args;
    // The page adds "at" with the current time to each report. It is dropped so that the log line
    // depends only on what was reported.
    for (const auto& p : requestParams(req))
        if (p.first != QLatin1String("at"))
            args.append(p);
    logged(req, QStringLiteral("status=200"), args);
    res.status = 204;
}

// ---- the carrier portal ----------------------------------------------------

void WebDesk::portal(const httplib::Request& req, httplib::Response& res)
{
    // Parameter u is Base64 of a triple DES CBC ciphertext. A failure to decode or decrypt leaves
    // text empty, so it ends in the same 403 as a plain text that does not begin with "mobile=".
    const auto cipher = plat::Crypto::base64Decode(qs(req.get_param_value("u")).toLatin1());
    const auto plain = cipher ? plat::Crypto::tripleDesCbcDecrypt(m_portalKey, m_portalIv, *cipher) : std::nullopt;
    const QString text = plain ? QString::fromUtf8(*plain) : QString();
    // Takes what stands between "mobile=" (7 characters) and the first ';', or the rest if there
    // is none: "mobile=13800000000;x" gives "13800000000".
    const QString mobile = text.startsWith(QLatin1String("mobile=")) ? text.mid(7).section(QLatin1Char(';'), 0, 0) : QString();
    logged(req, mobile.isEmpty() ? QStringLiteral("status=403") : QStringLiteral("status=200"));
    if (mobile.isEmpty()) {
        sendHtml(res, QStringLiteral("<html><head><meta charset=\"utf-8\"><title>网上营业厅</title></head>"
                                     "<body><h3>网上营业厅</h3><p>登录失败，请稍后再试。</p></body></html>"), 403);
        return;
    }
    // Shows the first three and last four characters, as in 138****0000. The text comes from the
    // request and is not checked to be digits, hence the HTML escaping below.
    const QString shown = mobile.left(3) + QStringLiteral("****") + mobile.right(4);
    sendHtml(res, QStringLiteral("<html><head><meta charset=\"utf-8\"><title>网上营业厅</title></head>"
                                 "<body style=\"font-family:sans-serif;margin:12px\"><h3>网上营业厅</h3>"
                                 "<p id=\"user\">%1，您好！</p><p>今日签到送流量：已签到 1 天。</p></body></html>")
                      .arg(shown.toHtmlEscaped()));
}

// ---- OAuth 1.0 -----------------------------------------------------------

QByteArray WebDesk::signatureBase(const QString& method, const QString& baseUrl, const Params& params)
{
    // Names and values are encoded before sorting, because the order is defined on the encoded
    // bytes; equal names are ordered by value. The signature itself is left out, as it cannot
    // cover itself.
    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto& [key, value] : params)
        if (key != QLatin1String("oauth_signature"))
            encoded.append({QUrl::toPercentEncoding(key), QUrl::toPercentEncoding(value)});
    std::sort(encoded.begin(), encoded.end());
    QByteArray joined;
    for (const auto& [key, value] : encoded) {
        if (!joined.isEmpty())
            joined += '&';
        joined += key + '=' + value;
    }
    // The joined parameters are encoded a second time as a whole. For b=2 and a="x y" the list is
    // "a=x%20y&b=2", which goes in as "a%3Dx%2520y%26b%3D2".
    return method.toUpper().toLatin1() + '&' + QUrl::toPercentEncoding(baseUrl) + '&' + QUrl::toPercentEncoding(QString::fromLatin1(joined));
}

QByteArray WebDesk::hmacSha1(const QByteArray& key, const QByteArray& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(text.constData()),
         size_t(text.size()), digest, &length);
    // The buffer fits the longest digest; length cuts it to the 20 bytes of SHA-1. It is given
    // explicitly because the raw digest may contain zero bytes.
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// Searches in the same order as verify, header first, so the secret looked up belongs to the token
// that verify reads. It takes no lock and may be called while m_mutex is held.
QString WebDesk::tokenOf(const httplib::Request& req) const
{
    return value(headerParams(req) + requestParams(req), QStringLiteral("oauth_token"));
}

// Stops at the first failed check and names it in why. The caller must not hold m_mutex, which is
// locked near the end. Go by the return value, not by token: on a replay token is already filled
// in.
bool WebDesk::verify(const httplib::Request& req, const QString& tokenSecret, QString* token, QString* why)
{
    const Params oauth = headerParams(req);
    const Params all = oauth + requestParams(req);
    if (value(all, QStringLiteral("oauth_consumer_key")) != m_consumerKey) {
        *why = QStringLiteral("consumer");
        return false;
    }
    if (value(all, QStringLiteral("oauth_signature_method")) != QLatin1String("HMAC-SHA1")) {
        *why = QStringLiteral("method");
        return false;
    }
    // The version is optional, but once the parameter is present it must be "1.0"; an empty one is
    // refused too.
    if (has(all, QStringLiteral("oauth_version")) && value(all, QStringLiteral("oauth_version")) != QLatin1String("1.0")) {
        *why = QStringLiteral("version");
        return false;
    }
    const QString stampText = value(all, QStringLiteral("oauth_timestamp"));
    // Missing or malformed text becomes 0 and is refused below. With the clock at 10000, stamps
    // from 9700 to 10300 pass, both ends included.
    const qint64 stamp = isCount(stampText) ? stampText.toLongLong() : 0;
    const qint64 now = m_clock.secs();
    if (stamp <= 0 || qAbs(now - stamp) > kTimeWindow) {
        *why = QStringLiteral("timestamp");
        return false;
    }
    const QString nonce = value(all, QStringLiteral("oauth_nonce"));
    // The length limit bounds the size of each remembered nonce.
    if (nonce.isEmpty() || nonce.size() > 256) {
        *why = QStringLiteral("nonce");
        return false;
    }
    // The client has to sign exactly this address: the host as sent in the Host header, with its
    // port if it has one, and the path without the query. The query's parameters enter through the
    // sorted list instead.
    const QString base = QStringLiteral("http://%1%2").arg(qs(req.get_header_value("Host")), qs(req.path));
    // The '&' stays even when the token secret is empty, as it is for a request token call.
    const QByteArray key = QUrl::toPercentEncoding(m_consumerSecret) + '&' + QUrl::toPercentEncoding(tokenSecret);
    const QByteArray expected = hmacSha1(key, signatureBase(qs(req.method), base, all)).toBase64();
    if (expected != value(all, QStringLiteral("oauth_signature")).toLatin1()) {
        *why = QStringLiteral("signature");
        return false;
    }
    *token = value(all, QStringLiteral("oauth_token"));
    // Only signed requests are remembered: nobody fills the memory without the secret.
    const QString seen = nonce + QLatin1Char('\n') + stampText + QLatin1Char('\n') + *token;
    // The lookup and the insert share one lock; otherwise two identical requests arriving together
    // could both find the nonce unused.
    std::lock_guard lock(m_mutex);
    // A nonce is forgotten just when its time stamp alone would be refused: one stamped 10000 is
    // kept through 10300 and dropped from 10301 on. Both containers must lose the entry together.
    while (!m_nonceOrder.empty() && m_nonceOrder.begin()->first < now - kTimeWindow) {
        m_nonces.remove(m_nonceOrder.begin()->second);
        m_nonceOrder.erase(m_nonceOrder.begin());
    }
    if (m_nonces.contains(seen)) {
        *why = QStringLiteral("replay");
        return false;
    }
    m_nonces.insert(seen, stamp);
    m_nonceOrder.emplace(stamp, seen);
    return true;
}

// The pointer leads into the hash, so it may be used only while m_mutex is held; accessToken
// copies the token for that reason.
WebDesk::Token* WebDesk::pendingToken(const QString& token)
{
    dropExpiredTokens(m_clock.secs());
    const auto it = m_requestTokens.find(token);
    return it == m_requestTokens.end() ? nullptr : &it.value();
}

void WebDesk::dropExpiredTokens(qint64 now)
{
    // Tokens are issued in time order: the expired ones are at the front.
    while (!m_tokenOrder.empty() && m_tokenOrder.front().first + kRequestTokenLife < now) {
        m_requestTokens.remove(m_tokenOrder.front().second);
        m_tokenOrder.pop_front();
    }
}

void WebDesk::requestToken(const httplib::Request& req, httplib::Response& res)
{
    QString token, why;
    // No token exists yet at this step, so the signing key is made from the consumer secret and an
    // empty token secret.
    if (!verify(req, QString(), &token, &why)) {
        logged(req, QStringLiteral("status=401 ") + why);
        res.status = 401;
        return;
    }
    const QString fresh = randomText(16);
    const QString secret = randomText(16);
    {
        std::lock_guard lock(m_mutex);
        // The time is read under the lock so that concurrent requests append to m_tokenOrder in
        // time order, which dropExpiredTokens relies on.
        const qint64 now = m_clock.secs();
        dropExpiredTokens(now);
        m_requestTokens.insert(fresh, Token{secret, QString(), false});
        m_tokenOrder.emplace_back(now, fresh);
    }
    logged(req, QStringLiteral("status=200"));
    res.set_content(QStringLiteral("oauth_token=%1&oauth_token_secret=%2&oauth_callback_confirmed=true").arg(fresh, secret).toStdString(),
                    "application/x-www-form-urlencoded");
}

// This request comes from a browser and carries no signature; the token only has to be a pending
// one. Both forms lead to authorize, and the cancelling one adds the "cancel" parameter.
void WebDesk::authorizePage(const httplib::Request& req, httplib::Response& res)
{
    const QString token = qs(req.get_param_value("oauth_token"));
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        known = pendingToken(token) != nullptr;
    }
    logged(req, known ? QStringLiteral("status=200") : QStringLiteral("status=400"));
    if (!known) {
        sendHtml(res, QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>授权请求无效。</p></body></html>"), 400);
        return;
    }
    const QString escaped = token.toHtmlEscaped();
    sendHtml(res, QStringLiteral(
                      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>微博授权</title>"
                      "<style>body{font-family:sans-serif;margin:12px}button{font-size:16px;padding:8px 18px;margin:6px}</style></head>"
                      "<body><h3>新浪微博</h3><p>应用“铃声工坊”请求访问你的微博账号（%1）。</p>"
                      "<form id=\"allowForm\" method=\"get\" action=\"/oauth/authorize/answer\">"
                      "<input type=\"hidden\" name=\"oauth_token\" value=\"%2\"><button id=\"allow\" type=\"submit\">授权</button></form>"
                      "<form id=\"cancelForm\" method=\"get\" action=\"/oauth/authorize/answer\">"
                      "<input type=\"hidden\" name=\"oauth_token\" value=\"%2\"><input type=\"hidden\" name=\"cancel\" value=\"1\">"
                      "<button id=\"cancel\" type=\"submit\">取消</button></form></body></html>")
                      .arg(kScreenName, escaped));
}

void WebDesk::authorize(const httplib::Request& req, httplib::Response& res)
{
    const QString token = qs(req.get_param_value("oauth_token"));
    QString verifier;
    {
        std::lock_guard lock(m_mutex);
        Token* pending = pendingToken(token);
        // Cancelling leaves the token pending and unchanged. An empty verifier after this block
        // covers a cancel as well as an unknown or expired token, and both get the 403 page.
        if (pending && !req.has_param("cancel")) {
            pending->authorised = true;
            // The upper bound is exclusive, so the code always has six digits, 100000 to 999999.
            // Granting again replaces the code, and accessToken compares with the latest.
            pending->verifier = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000, 1000000));
            verifier = pending->verifier;
        }
    }
    logged(req, verifier.isEmpty() ? QStringLiteral("status=403") : QStringLiteral("status=200"));
    if (verifier.isEmpty()) {
        sendHtml(res, QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><p>已取消授权。</p></body></html>"), 403);
        return;
    }
    sendHtml(res, QStringLiteral("<html><head><meta charset=\"utf-8\"><title>授权成功</title></head>"
                                 "<body style=\"font-family:sans-serif;margin:12px\"><h3>授权成功</h3>"
                                 "<p>你的授权码：<b>%1</b>。请回到应用继续。</p></body></html>")
                      .arg(verifier));
}

void WebDesk::accessToken(const httplib::Request& req, httplib::Response& res)
{
    const QString requestToken = tokenOf(req);
    // A copy is taken because the lock must be released before verify, and another request may
    // drop the entry meanwhile.
    Token pending;
    {
        std::lock_guard lock(m_mutex);
        if (const Token* known = pendingToken(requestToken))
            pending = *known;
    }
    QString token, why;
    // An unknown or expired token leaves the secret empty and skips verify. why then stays empty,
    // and the log says "verifier", as it does for a wrong or ungranted code.
    const bool signedWell = !pending.secret.isEmpty() && verify(req, pending.secret, &token, &why);
    const QString verifier = value(headerParams(req) + requestParams(req), QStringLiteral("oauth_verifier"));
    // The authorised flag is needed beside the comparison: before the grant the stored verifier is
    // empty and would equal a missing oauth_verifier.
    if (!signedWell || !pending.authorised || verifier != pending.verifier) {
        logged(req, QStringLiteral("status=401 ") + (why.isEmpty() ? QStringLiteral("verifier") : why));
        res.status = 401;
        return;
    }
    const QString access = randomText(16);
    const QString secret = randomText(16);
    {
        std::lock_guard lock(m_mutex);
        // The request token ends with the exchange, so a later attempt with it finds nothing.
        m_requestTokens.remove(requestToken);
        m_accessTokens.insert(access, secret);
    }
    logged(req, QStringLiteral("status=200"));
    // The encoded screen name must be filled in last: its percent sequences, such as %93, look
    // like place markers to a further arg() call.
    res.set_content(QStringLiteral("oauth_token=%1&oauth_token_secret=%2&user_id=%3&screen_name=%4")
                        .arg(access, secret)
                        .arg(kUserId)
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(kScreenName)))
                        .toStdString(),
                    "application/x-www-form-urlencoded");
}

void WebDesk::userShow(const httplib::Request& req, httplib::Response& res)
{
    QString secret;
    {
        // The lock covers only the lookup. verify locks the same non-recursive mutex, so calling
        // it within this block would deadlock.
        std::lock_guard lock(m_mutex);
        secret = m_accessTokens.value(tokenOf(req));
    }
    // This reason stands when the token is unknown and verify is not run; a failing verify
    // overwrites it.
    QString token, why = QStringLiteral("expired_token");
    if (secret.isEmpty() || !verify(req, secret, &token, &why)) {
        logged(req, QStringLiteral("status=401 ") + why);
        refuseCall(res, why);
        return;
    }
    logged(req, QStringLiteral("status=200"), {{QStringLiteral("uid"), qs(req.get_param_value("uid"))}});
    if (qs(req.get_param_value("uid")) != QString::number(kUserId)) {
        sendJson(res, {{QStringLiteral("error"), QStringLiteral("user does not exist")}, {QStringLiteral("error_code"), 20003}}, 400);
        return;
    }
    sendJson(res, {{QStringLiteral("id"), kUserId}, {QStringLiteral("screen_name"), kScreenName}});
}

// Looks up the secret and verifies in the same order as userShow. The text is a form parameter and
// therefore part of the signed base string.
void WebDesk::statusUpdate(const httplib::Request& req, httplib::Response& res)
{
    QString secret;
    {
        std::lock_guard lock(m_mutex);
        secret = m_accessTokens.value(tokenOf(req));
    }
    QString token, why = QStringLiteral("expired_token");
    if (secret.isEmpty() || !verify(req, secret, &token, &why)) {
        logged(req, QStringLiteral("status=401 ") + why);
        refuseCall(res, why);
        return;
    }
    const QString text = value(requestParams(req), QStringLiteral("status"));
    // Counts code points rather than UTF-16 units, so an emoji that takes two units counts once.
    // Exactly 140 pass and 141 are refused.
    if (text.toUcs4().size() > kMaxStatus) {
        logged(req, QStringLiteral("status=400 too_long"), {{QStringLiteral("status"), text}});
        sendJson(res, {{QStringLiteral("error"), QStringLiteral("Text too long, please input text less than 140 characters!")},
                       {QStringLiteral("error_code"), 20012}}, 400);
        return;
    }
    logged(req, QStringLiteral("status=200 verified"), {{QStringLiteral("status"), text}});
    // The id is the current time in milliseconds; the post is not stored in any table here.
    sendJson(res, {{QStringLiteral("id"), QDateTime::currentMSecsSinceEpoch()}, {QStringLiteral("text"), text}});
}
