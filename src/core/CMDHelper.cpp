/*
 * Runs one server command: signs its address, sends it, collects the reply and answers the
 * receiver at most once. A call is answered from the reply file or goes through HTTP_GET(),
 * send(), startConnection() and connectNow(), waiting on the way for a login or the first frame
 * where needed; an upload joins at startConnection(). Network events end in complete() or fail(),
 * and both finish through endAnswer() and do_local_get(). cancelConnect() and the destructor end a
 * request without an answer. m_answered and m_cancelled stop steps that come late.
 */
#include "core/CMDHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <atomic>

#include "core/FileDateUtil.h"
#include "core/Global.h"
#include "core/LoginManager.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/UserManager.h"
#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "platform/Delivery.h"
#include "platform/MainThread.h"
#include "platform/Network.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

Q_LOGGING_CATEGORY(lcCmd, "ringclient.cmd")

namespace {

// This limits silence, not the whole duration: armIdleTimer() starts it anew with each sign of
// traffic, so a slow but steady transfer is not cut off.
std::atomic<int> s_idleTimeoutMs{90000};
// The last request that ended at the network went unanswered.
std::atomic<bool> s_serverUnanswered{false};

// A reply larger than this is refused rather than held in memory.
constexpr qsizetype kMaxReplyBytes = 32 * 1024 * 1024;

bool isOneOf(const QString& cmd, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (cmd == QLatin1String(name))
            return true;
    return false;
}

// Commands that never show the loading toast.
bool showsNoToast(const QString& cmd)
{
    return isOneOf(cmd, {"check_in", "login", "get_message", "get_uploadurl", "record_point_upload", "act_info"});
}

// Commands that wait for a login when no user is logged in.
bool waitsForLogin(const QString& cmd)
{
    return isOneOf(cmd, {"open_crbt", "set_user_crbt", "get_uploadurl", "get_crbt_list"});
}

// Commands that go out without a user and start no login of their own.
bool goesWithoutLogin(const QString& cmd)
{
    return isOneOf(cmd, {"check_in", "login", "get_message", "get_user_crbt_state", "get_crbt_spinfo",
                         "get_information"});
}

// These go to the base address with the signed parameters in the body instead of the query.
bool isFormPost(const QString& cmd)
{
    return isOneOf(cmd, {"set_userinfo", "set_user_crbt"});
}

// Commands that change something at the server: a stored reply of an earlier
// call says nothing about whether this one took effect.
bool changesServer(const QString& cmd)
{
    return isOneOf(cmd, {"set_user_spread", "setting_user_crbt", "set_userinfo", "set_user_crbt", "open_crbt",
                         "upload_userring", "del_crbt_setting", "act_delwork", "user_binding", "feedback",
                         "send_vcode", "check_in", "record_point_upload", "do_upload"});
}

// The one test for a usable reply, applied before a reply is stored and again when it is read
// back: a JSON object whose "code" reads as 1, be it a number or the text "1".
bool isCodeOne(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = data.toMap();
    return !map.isEmpty() && map.value(QStringLiteral("code")).toInt() == 1;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The text a value contributes to the address and to the signing text.
QString plainText(const QVariant& value)
{
    // The fraction is cut off and the rest reduced to 32 bits: 3.7 gives "3", true gives "1" and
    // 4294967297 gives "1".
    if (isNumber(value))
        return QString::number(static_cast<qint32>(static_cast<qint64>(value.toDouble())));
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    if (value.typeId() == QMetaType::Nullptr)
        return QString();
    return value.toString();
}

void onMainThread(std::function<void()> call)
{
    // On the main thread the call has finished when this returns; from another thread it is only
    // queued.
    if (plat::MainThread::isMainThread())
        call();
    else
        plat::MainThread::post(QCoreApplication::instance(), std::move(call));
}

} // namespace

CMDHelper::CMDHelper(QObject* parent) : QObject(parent) {}

CMDHelper::~CMDHelper()
{
    // Deleting an unfinished request cancels it: the connection is dropped, a parked request is
    // taken off the login queue and its toast is hidden, with no answer given.
    teardown();
}

// ----- starting

void CMDHelper::Call_args_delegate_isCache_hasCache(const QString& cmd, const QString& args, CMDDelegate* receiver,
                                                    bool isCache, bool hasCache)
{
    m_receiver = receiver;
    m_myCmd = cmd;

    // Arguments that are not a JSON object parse to an empty map, so the ids below become 0 and
    // the position an empty text.
    const QVariantMap argMap = QJsonDocument::fromJson(args.toUtf8()).object().toVariantMap();
    if (cmd == QLatin1String("get_recommend") && !args.isEmpty())
        m_position = argMap.value(QStringLiteral("position")).toString();
    else if (cmd == QLatin1String("get_fileurllist"))
        m_objID = argMap.value(QStringLiteral("ringid")).toInt();
    else if (cmd == QLatin1String("get_toplist"))
        m_objID = argMap.value(QStringLiteral("toptype")).toInt();

    if (hasCache) {
        m_cacheFileName2 = cacheFilePath(cmd, args);
        QDir().mkpath(cacheFolder());
    } else {
        // An empty name turns the cache off both ways: getCache() then reads nothing and
        // complete() stores nothing.
        m_cacheFileName2.clear();
    }
    const bool cachePresent = !m_cacheFileName2.isEmpty() && QFile::exists(m_cacheFileName2);

    if (setUtil::canConnectNet()) {
        // An existing file is not enough: getCache() also refuses one without a usable reply, and
        // the request then goes to the network.
        if (isCache && cachePresent && getCache()) {
            endAnswer();
            return;
        }
        HTTP_GET(getChimLorCMDUri_args(cmd, args));
        return;
    }

    // Without a network these three lists are answered from the file even when the caller asked
    // for a fresh reply. They still need hasCache, since without it there is no file name.
    const bool offlineCache = isCache || isOneOf(cmd, {"get_partlist", "get_toplist", "get_recommend"});
    if (offlineCache && cachePresent && getCache()) {
        endAnswer();
        return;
    }
    answerNoneNow();
}

void CMDHelper::Call_args_delegate_refDate_hasCache(const QString& cmd, const QString& args, CMDDelegate* receiver,
                                                    const QDateTime& refDate, bool hasCache)
{
    // An invalid date sets no limit on the age of the stored reply.
    const bool isCache =
        !refDate.isValid() || !FileDateUtil::isNeedRefreshCacheData_refDate(cacheFilePath(cmd, args), refDate);
    Call_args_delegate_isCache_hasCache(cmd, args, receiver, isCache, hasCache);
}

void CMDHelper::Call_args_delegate_baseData_isCache_hasCache(const QString& cmd, const QString& args,
                                                             CMDDelegate* receiver, const QString& baseData,
                                                             bool isCache, bool hasCache)
{
    // Has to be set before the call, because HTTP_GET() may run inside it and puts this text into
    // the body of set_userinfo.
    m_baseData = baseData;
    Call_args_delegate_isCache_hasCache(cmd, args, receiver, isCache, hasCache);
}

void CMDHelper::CallOnPostWithUrl_delegate_url_signature_policy_filePath(const QString& cmd, CMDDelegate* receiver,
                                                                         const QString& url,
                                                                         const QString& signature,
                                                                         const QString& policy,
                                                                         const QString& filePath)
{
    m_receiver = receiver;
    m_myCmd = cmd;
    m_myBuf.clear();
    // The caller showed the toast with its own text; this request hides it.
    m_toastShown = true;
    m_toastStep = plat::Delivery::answerTo(dynamic_cast<QObject*>(receiver));

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCmd) << "upload: cannot read" << QFileInfo(filePath).fileName();
        answerNoneNow();
        return;
    }
    // The whole file is held in memory as part of one body, whose size then gives the
    // Content-Length.
    const QByteArray body = multipartBody(policy, signature, QFileInfo(filePath).fileName(), file.readAll());

    QNetworkRequest request(QUrl(url, QUrl::StrictMode));
    request.setRawHeader("Content-Type", multipartContentType());
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    startConnection(request, "POST", body);
}

// ----- the signed address

QString CMDHelper::getChimLorCMDUri_args(const QString& cmd, const QString& args) const
{
    QVariantMap params = QJsonDocument::fromJson(args.toUtf8()).object().toVariantMap();
    // The fixed parameters go in after the caller's, so they replace arguments of the same name.
    // All of them have to be in the map before signing, or the hash would not cover them.
    params.insert(QStringLiteral("appid"), Global::getAppId());
    params.insert(QStringLiteral("usercode"), Global::getDeviceIdentifier());
    params.insert(QStringLiteral("uid"), Global::getCurrentPUID());
    params.insert(QStringLiteral("cid"), QStringLiteral("0"));
    const int target = Global::currentTarget();
    if (target != 0 && target != 1 && target != 2 && target != 7)
        params.insert(QStringLiteral("spinfocode"), Global::getCountryStateCode());
    params.insert(QStringLiteral("timespan"), Global::getCurrentTimeSince1970());
    params.insert(QStringLiteral("service"), cmd);
    return signAddress(Global::getBaseUrl(), params, plat::Settings::value(QStringLiteral("signkey")));
}

// Only the plain values are signed, in key order, without keys or separators and with the sign key
// at the end; percent-encoding applies to the address alone. With base B, a=1, b="x y" and sign
// key K, the address is "B?a=1&b=x%20y&hash=" followed by the upper-case MD5 of "1x yK".
QString CMDHelper::signAddress(const QString& baseUrl, const QVariantMap& params, const QString& signKey)
{
    // QVariantMap keeps its keys sorted by code point, the order the server signs in.
    QByteArray address = baseUrl.toUtf8();
    QByteArray signText;
    bool first = true;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString value = plainText(it.value());
        address += first ? '?' : '&';
        address += QUrl::toPercentEncoding(it.key());
        address += '=';
        address += QUrl::toPercentEncoding(value);
        signText += value.toUtf8();
        first = false;
    }
    signText += signKey.toUtf8();
    address += "&hash=";
    address += plat::Crypto::md5HexUpper(signText).toLatin1();
    return QString::fromUtf8(address);
}

QString CMDHelper::getMD5(const QString& text)
{
    return plat::Crypto::md5HexUpper(text.toUtf8());
}

// ----- the reply cache

QString CMDHelper::cacheFolder()
{
    return plat::Paths::caches() + QStringLiteral("/VornKepSetup_Caches/Cache");
}

// The name is a hash of the command and the exact argument text, so the same arguments written in
// another key order or spacing get a file of their own.
QString CMDHelper::cacheFilePath(const QString& cmd, const QString& args)
{
    return QStringLiteral("%1/%2.json").arg(cacheFolder(), getMD5(QStringLiteral("%1_%2").arg(cmd, args)));
}

bool CMDHelper::getCache()
{
    if (m_cacheFileName2.isEmpty() || changesServer(m_myCmd))
        return false;
    QFile file(m_cacheFileName2);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QVariant data = QJsonDocument::fromJson(file.readAll()).toVariant();
    // A file that holds no usable reply is a miss.
    if (!isCodeOne(data))
        return false;
    // Nothing is changed before the content is accepted, so a miss leaves the request as it was.
    m_isGetCache = true;
    m_myData = data;
    return true;
}

// ----- sending

void CMDHelper::HTTP_GET(const QString& address)
{
    // Comes before the login check, so a request that waits for a login shows the toast meanwhile.
    showToast();
    m_myBuf.clear();

    const Method method = isFormPost(m_myCmd) ? Method::Post : Method::Get;
    QString payload = address;
    if (method == Method::Post) {
        // The body is the signed query without its question mark: "B?a=1&hash=H" becomes
        // "a=1&hash=H".
        payload = address.mid(address.indexOf(QLatin1Char('?')) + 1);
        // Appended after signing, so the hash does not cover the picture text.
        if (m_myCmd == QLatin1String("set_userinfo"))
            payload += QStringLiteral("&headpic=") + QString::fromLatin1(QUrl::toPercentEncoding(m_baseData));
    }

    if (!Global::isLogined()) {
        if (waitsForLogin(m_myCmd)) {
            // Keeps what send() needs until doCallAfterLogined(). A method other than None is also
            // the mark of a parked request, which teardown() relies on.
            m_method = method;
            m_params = payload;
            LoginManager::instance()->doLogin(this);
            return;
        }
        // The remaining commands start a login but go out at once, without waiting for its result.
        if (!goesWithoutLogin(m_myCmd))
            onMainThread([] { UserManager::instance()->doLogin(nullptr); });
    }
    send(method, payload);
}

void CMDHelper::send(Method method, const QString& addressOrBody)
{
    if (method == Method::Post) {
        QNetworkRequest request(QUrl::fromEncoded(Global::getBaseUrl().toUtf8(), QUrl::StrictMode));
        // What the platform would send for a form body.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        startConnection(request, "POST", addressOrBody.toUtf8());
    } else {
        // signAddress() has already percent-encoded the values; fromEncoded() takes the address as
        // encoded, so they are not encoded a second time.
        startConnection(QNetworkRequest(QUrl::fromEncoded(addressOrBody.toUtf8(), QUrl::StrictMode)), "GET",
                        QByteArray());
    }
}

void CMDHelper::startConnection(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body)
{
    // The launch's requests go out once its first frame is on the screen:
    // their answers, handled before it, made it come later.
    plat::MainThread::afterFirstFrame(this, [this, request, verb, body] {
        // The request may have been cancelled while it waited for the first frame, and must then
        // not reach the network.
        if (!m_cancelled && !m_answered)
            connectNow(request, verb, body);
    });
}

void CMDHelper::connectNow(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body)
{
    QNetworkRequest req(request);
    // The query stays out of the log because it carries the user id, the device code and the hash.
    qCDebug(lcCmd).noquote() << verb << req.url().adjusted(QUrl::RemoveQuery).toString() << m_myCmd;

    QNetworkAccessManager* manager = plat::Network::manager();
    m_con = verb == "GET" ? manager->get(req) : manager->post(req, body);
    connect(m_con, &QNetworkReply::metaDataChanged, this, &CMDHelper::onMetaData);
    connect(m_con, &QNetworkReply::readyRead, this, &CMDHelper::onBytes);
    connect(m_con, &QNetworkReply::finished, this, &CMDHelper::onFinished);
    connect(m_con, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (sent <= 0)
            return;
        // Bytes going out show the connection is alive, as bytes coming in do.
        armIdleTimer();
        // The receiver comes after the timer, so that a cancel made in this callback is not
        // followed by a newly armed timer.
        if (CMDDelegate* receiver = m_receiver.get())
            receiver->CMDCallback_upload_sendBytes_totalBytes(m_myCmd, sent, total);
    });
    // Armed from the start, so a server that never sends a byte also ends in onIdleTimeout().
    armIdleTimer();
}

// ----- receiving

void CMDHelper::onMetaData()
{
    if (!m_con)
        return;
    // While no status is known the attribute is invalid and reads as 0, which does not count as
    // refused.
    const int status = m_con->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        // Qt ends such a reply with an error of its own; aborting it now
        // would make it report a second one. Its body is not read.
        qCWarning(lcCmd).noquote() << m_myCmd << QStringLiteral("Server returned status code %1").arg(status);
        m_refused = true;
    }
}

void CMDHelper::onBytes()
{
    if (!m_con)
        return;
    // The body of a refused reply is thrown away, but its bytes still count as traffic, so the
    // reply can run to its end and be handled in onFinished().
    if (m_refused) {
        m_con->skip(m_con->bytesAvailable());
        armIdleTimer();
        return;
    }
    m_myBuf += m_con->readAll();
    // The limit applies to the sum of all pieces, so it also holds for a reply that announces no
    // length.
    if (m_myBuf.size() > kMaxReplyBytes) {
        qCWarning(lcCmd).noquote() << m_myCmd << "reply too large";
        dropConnection();
        fail();
        return;
    }
    armIdleTimer();
}

void CMDHelper::onIdleTimeout()
{
    if (!m_con)
        return;
    qCWarning(lcCmd).noquote() << m_myCmd << "timed out";
    // The connection goes before the answer, so no signal of the old reply arrives while the
    // receiver is handling the failure.
    dropConnection();
    fail();
}

void CMDHelper::onFinished()
{
    if (!m_con)
        return;
    // Refused replies end here as well, since Qt reports a status of 400 or above as an error.
    if (m_con->error() != QNetworkReply::NoError) {
        qCWarning(lcCmd).noquote() << m_myCmd << "failed:" << m_con->error();
        dropConnection();
        fail();
        return;
    }
    // Picks up bytes that came after the last readyRead, under the same size limit.
    onBytes();
    if (!m_con)
        return;
    dropConnection();
    complete();
}

void CMDHelper::fail()
{
    m_idle.cancel();
    s_serverUnanswered = true;
    // A stored reply is better than none, even when the caller wanted a fresh one. If there is no
    // usable file, the partial bytes are dropped and the receiver gets an invalid QVariant.
    if (!getCache()) {
        m_myBuf.clear();
        m_myData = QVariant();
    }
    endAnswer();
}

void CMDHelper::complete()
{
    m_idle.cancel();
    // exchange() reads and clears the flag in one step, so only the first request completed after
    // a failure posts the notification.
    if (s_serverUnanswered.exchange(false))
        plat::NotificationCenter::defaultCenter()->postNotification(kServerAnsweredAgainNotification, nullptr);
    // A body that is not JSON gives an invalid QVariant, which the receiver sees as a failed
    // request.
    m_myData = QJsonDocument::fromJson(m_myBuf).toVariant();
    // Only a reply with code 1 is stored, so an error reply does not overwrite an earlier good
    // one. The raw bytes are written, and getCache() parses them just as they were parsed here.
    if (isCodeOne(m_myData) && !m_cacheFileName2.isEmpty()) {
        QDir().mkpath(cacheFolder());
        if (!plat::AtomicFile::write(m_cacheFileName2, m_myBuf))
            qCWarning(lcCmd).noquote() << m_myCmd << "cannot write the reply cache";
    }
    endAnswer();
}

void CMDHelper::answerNoneNow()
{
    m_myBuf.clear();
    m_myData = QVariant();
    endAnswer();
}

// Answers, then hides the toast this request showed. The receiver may delete
// the request while it is answered, so nothing of it is touched afterwards.
void CMDHelper::endAnswer()
{
    const bool hideToast = m_toastShown;
    // Cleared before the answer, so a teardown() run from the receiver's callback does not hide
    // the toast a second time.
    m_toastShown = false;
    // The toast goes after the answer, as the step that showed it.
    const plat::Delivery::Answer toastStep = std::exchange(m_toastStep, {});
    do_local_get();
    if (hideToast)
        toastStep([] { ShellHooks::instance()->hiddeLoad_anyway(); });
}

void CMDHelper::do_local_get()
{
    if (m_answered || m_cancelled)
        return;
    // Set before the receiver runs, so nothing it sets off can lead to a second answer.
    m_answered = true;
    if (CMDDelegate* receiver = m_receiver.get()) {
        plat::Delivery::deliver(dynamic_cast<QObject*>(receiver),
                                [&] { receiver->CMDCallback_data_cmd(this, m_myData, m_myCmd); });
    } else if (!m_released) {
        // With the receiver gone nobody is left to release the request, so it deletes itself;
        // m_released keeps this from being asked for twice.
        m_released = true;
        deleteLater();
    }
}

// ----- parked requests

void CMDHelper::doCallAfterLogined(bool success)
{
    if (m_cancelled || m_answered || m_method == Method::None)
        return;
    const Method method = m_method;
    // The request is no longer parked: a second login result is ignored, and teardown() has
    // nothing to take off the queue.
    m_method = Method::None;
    if (success) {
        // Sent as signed before the login: same time, user id and hash.
        send(method, m_params);
        return;
    }
    m_myData = QVariant();
    endAnswer();
}

// ----- ending

void CMDHelper::cancelConnect()
{
    teardown();
    m_receiver.clear();
    // deleteLater() instead of delete lets a receiver cancel from inside its callback, while
    // methods of this request are still on the stack.
    if (!m_released) {
        m_released = true;
        deleteLater();
    }
}

// May run twice, from cancelConnect() and later from the destructor, so the parked state and the
// toast are tested and reset before they are acted on.
void CMDHelper::teardown()
{
    // Set first, so that a start still waiting for the first frame and any late answer do nothing.
    m_cancelled = true;
    m_idle.cancel();
    dropConnection();
    if (m_method != Method::None) {
        m_method = Method::None;
        // A parked request was handed to the login manager and has to be taken off there, so that
        // the login result is not passed to a request that has ended.
        LoginManager::unpark(this);
    }
    if (m_toastShown) {
        m_toastShown = false;
        std::exchange(m_toastStep, {})([] { ShellHooks::instance()->hiddeLoad_anyway(); });
    }
}

void CMDHelper::dropConnection()
{
    m_idle.cancel();
    plat::Network::drop(m_con, this);
}

void CMDHelper::armIdleTimer()
{
    // Without this the earlier timer would still fire at its old time and end a connection that is
    // alive.
    m_idle.cancel();
    m_idle = plat::MainThread::callLater(this, s_idleTimeoutMs.load(), [this] { onIdleTimeout(); });
}

void CMDHelper::showToast()
{
    if (m_toastShown || showsNoToast(m_myCmd))
        return;
    m_toastShown = true;
    m_toastStep = plat::Delivery::answerTo(dynamic_cast<QObject*>(m_receiver.get()));
    ShellHooks::instance()->showLoading_noticeDetail_autoHidde(true, QString(), false);
}

void CMDHelper::setIdleTimeoutMs(int ms)
{
    // Takes effect at the next arming; a timer already running keeps its old length.
    s_idleTimeoutMs = ms;
}

int CMDHelper::idleTimeoutMs()
{
    return s_idleTimeoutMs.load();
}

// ----- multipart upload

QByteArray CMDHelper::uploadBoundary()
{
    // The header and the body both take the boundary from here; if they differed, the server could
    // not split the parts.
    return QByteArrayLiteral("ChimLortingUploadBoundary");
}

QByteArray CMDHelper::multipartContentType()
{
    return "multipart/form-data; boundary=" + uploadBoundary();
}

QByteArray CMDHelper::multipartBody(const QString& policy, const QString& signature, const QString& fileName,
                                    const QByteArray& fileBytes)
{
    // The file name goes into a quoted header value: no quote or line break
    // may end it early.
    QString safeName = fileName;
    // For example, the name a"b.mp3 is sent as a_b.mp3.
    for (QChar& c : safeName)
        if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char('_');

    // Each part opens with two dashes and the boundary, and an empty line parts its headers from
    // its content. The format asks for CR LF at the line ends, so a plain line feed will not do.
    const QByteArray dashes = "--" + uploadBoundary() + "\r\n";
    QByteArray body;
    body += dashes;
    body += "Content-Disposition: form-data; name=\"policy\"\r\n\r\n";
    body += policy.toUtf8();
    body += "\r\n";
    body += dashes;
    body += "Content-Disposition: form-data; name=\"signature\"\r\n\r\n";
    body += signature.toUtf8();
    body += "\r\n";
    body += dashes;
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + safeName.toUtf8() + "\"\r\n";
    body += "Content-Type:application/octet-stream\r\n\r\n";
    body += fileBytes;
    body += "\r\n";
    // Two more dashes after the boundary mark the end of the whole body; without them it would
    // count as cut short.
    body += "--" + uploadBoundary() + "--\r\n";
    return body;
}
