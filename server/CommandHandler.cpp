/*
 * Answers the client's commands by name. The constructor fills a table from command name to
 * function; handle looks the name up, finds the user from the query and passes query, base address
 * and user on as one Call, from which each command makes its reply. Accounts, verification codes,
 * upload policies and file addresses are dealt with here against the catalogue, while other
 * commands go to desk objects. Changes that must succeed together run in one catalogue
 * transaction, and m_codeMutex keeps the issuing and checking of verification codes from
 * overlapping.
 */
#include "server/CommandHandler.h"

#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "platform/JsonLines.h"
#include "server/ActivityDesk.h"
#include "server/CarrierDesk.h"
#include "server/Catalogue.h"
#include "server/CatalogueDesk.h"
#include "server/Desk.h"
#include "server/MarketingDesk.h"
#include "server/MessageDesk.h"
#include "server/ServerClock.h"
#include "server/ServerOptions.h"
#include "server/UpdatePackage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

using namespace desk;

namespace {

constexpr int kMaxPicture = 12 << 20; // head pictures above 12 MB are refused (a phone photo fits)
constexpr int kCodeLifetime = 600;   // seconds a verification code stays valid
constexpr int kCodeTries = 5;        // wrong tries that spend a code
constexpr int kSendGap = 60;         // seconds between two codes to one number
constexpr int kSendsPerHour = 5;     // codes to one number within an hour

// The salt goes in front of the password and both are hashed as one UTF-8 text, written as 64
// lower-case hex digits. login stores this form and compares against it, so another order,
// encoding or hash would lock out the users already stored.
QString passwordHash(const QString& salt, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QJsonObject CommandHandler::reply(int code, const QString& msg, const QJsonObject& data)
{
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}, {QStringLiteral("data"), data}};
}

bool CommandHandler::isMobile(const QString& text)
{
    // The digit 1 and ten more, nothing around them: the commands that take a number from the
    // request trim it first. The expression is static so that it is compiled once.
    static const QRegularExpression kMobile(QStringLiteral("^1\\d{10}$"));
    return kMobile.match(text).hasMatch();
}

// The carrier desk receives this handler before the table below is filled, so its constructor must
// not look up or run commands through it.
CommandHandler::CommandHandler(Catalogue& catalogue, const ServerOptions& options, const ServerClock& clock,
                               const QString& dataDir, const QString& signKey)
    : m_db(catalogue)
    , m_options(options)
    , m_clock(clock)
    , m_dataDir(dataDir)
    , m_signKey(signKey)
    , m_desk(std::make_unique<CarrierDesk>(catalogue, options, *this))
{
    // knows and handle both read this table, so an entry here is all that makes a command exist.
    // Member functions and lambdas fit side by side because handle passes the handler itself as
    // the first argument; the lambdas serve desk methods that take only parts of the Call.
    // CarrierDesk lives as long as the handler, the other desks for one call.
    m_handlers = {
        {QStringLiteral("check_in"), &CommandHandler::checkIn},
        {QStringLiteral("get_partlist"), &CommandHandler::getPartlist},
        {QStringLiteral("get_toplist"), &CommandHandler::getToplist},
        {QStringLiteral("get_ringinfo"), &CommandHandler::getRinginfo},
        {QStringLiteral("get_uploadurl"), [](CommandHandler& h, Call& c) { return h.m_desk->getUploadurl(c.q, c.base, c.user); }},
        {QStringLiteral("upload_userring"), [](CommandHandler& h, Call& c) { return h.m_desk->uploadUserring(c.q, c.base, c.user); }},
        {QStringLiteral("setting_user_crbt"), [](CommandHandler& h, Call& c) { return h.m_desk->settingUserCrbt(c.q, c.user); }},
        {QStringLiteral("get_play"), &CommandHandler::getPlay},
        {QStringLiteral("get_listen"), &CommandHandler::getPlay},
        {QStringLiteral("get_recommend"), &CommandHandler::getRecommend},
        {QStringLiteral("search_content"), &CommandHandler::searchContent},
        {QStringLiteral("get_message"), [](CommandHandler& h, Call& c) { return MessageDesk(h.m_db, h.m_options).getMessage(c.q, c.base, c.user); }},
        {QStringLiteral("login"), &CommandHandler::login},
        {QStringLiteral("set_userinfo"), &CommandHandler::setUserinfo},
        {QStringLiteral("send_vcode"), &CommandHandler::sendVcode},
        {QStringLiteral("feedback"), &CommandHandler::feedback},
        {QStringLiteral("user_binding"), &CommandHandler::userBinding},
        {QStringLiteral("get_user_crbt_state"), [](CommandHandler& h, Call& c) { return h.m_desk->getUserCrbtState(c.user); }},
        {QStringLiteral("open_crbt"), [](CommandHandler& h, Call& c) { return h.m_desk->openCrbt(c.q, c.user); }},
        {QStringLiteral("set_user_crbt"), [](CommandHandler& h, Call& c) { return h.m_desk->setUserCrbt(c.q, c.user); }},
        {QStringLiteral("get_crbt_list"), [](CommandHandler& h, Call& c) { return h.m_desk->getCrbtList(c.q, c.base, c.user); }},
        {QStringLiteral("del_crbt_setting"), [](CommandHandler& h, Call& c) { return h.m_desk->delCrbtSetting(c.q, c.user); }},
        {QStringLiteral("get_crbt_spinfo"), [](CommandHandler& h, Call& c) { return h.m_desk->getCrbtSpinfo(c.user); }},
        {QStringLiteral("record_point_upload"), &CommandHandler::recordPointUpload},
        {QStringLiteral("get_fileurllist"), &CommandHandler::getFileurllist},
        {QStringLiteral("getphonebyimsi"), &CommandHandler::getphonebyimsi},
        {QStringLiteral("get_adlist"), [](CommandHandler& h, Call& c) { return ok(MarketingDesk(h.m_db).getAdlist(c.base, QDateTime::currentMSecsSinceEpoch())); }},
        {QStringLiteral("act_getlist"), [](CommandHandler& h, Call& c) { return ActivityDesk(h.m_db).actGetlist(c.q, c.base); }},
        {QStringLiteral("act_getworkslist"), [](CommandHandler& h, Call& c) { return ActivityDesk(h.m_db).actGetworkslist(c.q); }},
        {QStringLiteral("act_info"), [](CommandHandler& h, Call& c) { return ActivityDesk(h.m_db).actInfo(c.q, c.base); }},
        {QStringLiteral("act_delwork"), [](CommandHandler& h, Call& c) { return ActivityDesk(h.m_db).actDelwork(c.q, c.user); }},
        {QStringLiteral("get_information"), &CommandHandler::getInformation},
        {QStringLiteral("set_user_spread"), &CommandHandler::setUserSpread},
        {QStringLiteral("A.S.3"), &CommandHandler::getLyric},
    };
}

// Defined here, where CarrierDesk is a complete type, as the owning pointer needs in order to
// delete it.
CommandHandler::~CommandHandler() = default;

bool CommandHandler::knows(const QString& service) const
{
    return m_handlers.contains(service);
}

QJsonObject CommandHandler::handle(const QString& service, const CommandQuery& query, const QString& baseUrl)
{
    const auto it = m_handlers.constFind(service);
    if (it == m_handlers.constEnd())
        return failed(QStringLiteral("未知命令"), kUnknownCommand);
    // The user is looked up for every known command. An empty map means that nobody was
    // recognised, and each command decides for itself whether that matters.
    Call call{query, baseUrl, findUser(query)};
    return it.value()(*this, call);
}

QString CommandHandler::absolute(const QString& base, const QString& path) const
{
    // "/img/a.png" gets the base in front; any other text, an empty one included, comes back
    // unchanged.
    return path.startsWith(QLatin1Char('/')) ? base + path : path;
}

// ---- users --------------------------------------------------------------

QVariantMap CommandHandler::findUser(const CommandQuery& q)
{
    // A uid counts only together with the device code stored in its row. login overwrites that
    // code, so signing in on a second device makes the first one's pair stop matching.
    const qint64 uid = toLong(q.value(QStringLiteral("uid")));
    const QString usercode = q.value(QStringLiteral("usercode"));
    if (usercode.isEmpty())
        return {};
    if (uid > 0)
        return m_db.row(QStringLiteral("SELECT * FROM users WHERE uid = ? AND usercode = ?"), {uid, usercode});
    // Requests signed before the login carry uid 0: the device's latest user.
    return m_db.row(QStringLiteral("SELECT * FROM users WHERE usercode = ? ORDER BY lastlogin DESC, uid DESC LIMIT 1"),
                    {usercode});
}

QJsonObject CommandHandler::userJson(const QVariantMap& user, const QString& base) const
{
    // An empty path stays empty, which tells the client that there is no picture. The columns are
    // named one by one, so the row's password hash, salt and token do not reach the reply.
    QString picpath = user.value(QStringLiteral("picpath")).toString();
    return QJsonObject{
        {QStringLiteral("uid"), user.value(QStringLiteral("uid")).toLongLong()},
        {QStringLiteral("username"), user.value(QStringLiteral("username")).toString()},
        {QStringLiteral("nickname"), user.value(QStringLiteral("nickname")).toString()},
        {QStringLiteral("picpath"), picpath.isEmpty() ? QString() : absolute(base, picpath)},
        {QStringLiteral("mobile"), user.value(QStringLiteral("mobile")).toString()},
        {QStringLiteral("email"), user.value(QStringLiteral("email")).toString()},
        {QStringLiteral("type"), user.value(QStringLiteral("type")).toInt()},
        {QStringLiteral("istruemobile"), user.value(QStringLiteral("istruemobile")).toInt()},
        {QStringLiteral("iscrbt"), user.value(QStringLiteral("iscrbt")).toInt() != 0},
        {QStringLiteral("isdiy"), user.value(QStringLiteral("isdiy")).toInt() != 0},
        {QStringLiteral("isblacklist"), user.value(QStringLiteral("isblacklist")).toInt()},
    };
}

// Signs in by name and password when a name is given, else by the device's token or code. Both
// ways look the user up first and open a transaction only if a row has to be added or changed,
// with the lookup repeated inside it. Whichever way found the user, the last step stores the
// device code by which findUser recognises later requests.
QJsonObject CommandHandler::login(Call& c)
{
    const QString usercode = c.q.value(QStringLiteral("usercode"));
    const QString name = c.q.value(QStringLiteral("user")).trimmed();
    const QString password = c.q.value(QStringLiteral("password"));
    const QString token = c.q.value(QStringLiteral("token"));
    const bool autoregister = toLong(c.q.value(QStringLiteral("autoregister"))) == 1;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (usercode.isEmpty())
        return failed(QStringLiteral("设备标识缺失"));

    QVariantMap user;
    if (!name.isEmpty()) {
        const auto find = [&] { user = m_db.row(QStringLiteral("SELECT * FROM users WHERE username = ?"), {name}); };
        find();
        if (user.isEmpty()) {
            // An unknown name gets the same message as a wrong password. An empty password cannot
            // register a name.
            if (!autoregister || password.isEmpty())
                return failed(QStringLiteral("用户名或密码错误"));
            // Logins of one new name at once make one user: looked up again
            // on the writing connection, in the step that adds it.
            const bool stored = m_db.transaction([&] {
                find();
                // Another login added the name in the meantime. Its row is kept, and the password
                // check below applies to it as to any existing user.
                if (!user.isEmpty())
                    return true;
                const QString salt = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16));
                // On failure exec gives -1, the lookup by that uid finds no row, and the false
                // result undoes the transaction.
                const qint64 uid = m_db.exec(
                    QStringLiteral("INSERT INTO users (username, password_hash, salt, usercode, created) VALUES (?, ?, ?, ?, ?)"),
                    {name, passwordHash(salt, password), salt, usercode, now});
                user = m_db.row(QStringLiteral("SELECT * FROM users WHERE uid = ?"), {uid});
                return !user.isEmpty();
            });
            if (!stored)
                return failed(QStringLiteral("登录失败"));
        }
        // Whoever registered the name, the password must be its own.
        if (passwordHash(user.value(QStringLiteral("salt")).toString(), password)
            != user.value(QStringLiteral("password_hash")).toString())
            return failed(QStringLiteral("用户名或密码错误"));
    } else {
        // The device's user: the one of its push token, else the one that
        // signed in on it before its token came, which then takes the token
        // (so the account, and a number bound to it, stays).
        bool adopt = false;
        // Runs up to twice and sets user and adopt afresh each time. Without a token the result is
        // the device's oldest user that has neither token nor name. With a token it is the token's
        // user; only if there is none does the untokened user step in, with adopt set.
        const auto find = [&] {
            const QVariantMap untokened =
                m_db.row(QStringLiteral("SELECT * FROM users WHERE usercode = ? AND (token IS NULL OR token = '')"
                                        " AND (username IS NULL OR username = '') ORDER BY uid LIMIT 1"), {usercode});
            user = token.isEmpty() ? untokened : m_db.row(QStringLiteral("SELECT * FROM users WHERE token = ?"), {token});
            adopt = user.isEmpty() && !token.isEmpty() && !untokened.isEmpty();
            if (adopt)
                user = untokened;
        };
        find();
        // A user found by its token, or without one, needs no change here and skips the
        // transaction. Adopting works without autoregister, since it adds no account.
        if (adopt || (user.isEmpty() && autoregister)) {
            // Logins of one device at once make one user: looked up again
            // on the writing connection, in the step that changes or adds it.
            const bool stored = m_db.transaction([&] {
                find();
                // The second find may have cleared adopt, if another login stored this token in
                // between; the user it found is then taken by the next test.
                if (adopt)
                    return m_db.exec(QStringLiteral("UPDATE users SET token = ? WHERE uid = ?"), {token, user.value(QStringLiteral("uid"))}) == 1;
                if (!user.isEmpty())
                    return true;
                // A user added without a token is the one that find's first query picks up once
                // the device has a token to send.
                const qint64 uid = m_db.exec(QStringLiteral("INSERT INTO users (token, usercode, created) VALUES (?, ?, ?)"),
                                             {token, usercode, now});
                user = m_db.row(QStringLiteral("SELECT * FROM users WHERE uid = ?"), {uid});
                return !user.isEmpty();
            });
            if (!stored)
                return failed(adopt ? QStringLiteral("登录失败，请稍后再试") : QStringLiteral("登录失败"));
        } else if (user.isEmpty()) {
            return failed(QStringLiteral("用户不存在"));
        }
    }
    if (user.isEmpty())
        return failed(QStringLiteral("登录失败"));
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    // The nickname is filled in only when it is empty: uid 42 becomes 铃友42. Both updates stand or
    // fall together, and each must change exactly one row.
    const bool stored = m_db.transaction([&] {
        return (!user.value(QStringLiteral("nickname")).toString().isEmpty()
                || m_db.exec(QStringLiteral("UPDATE users SET nickname = ? WHERE uid = ?"), {QStringLiteral("铃友%1").arg(uid), uid}) == 1)
            && m_db.exec(QStringLiteral("UPDATE users SET usercode = ?, lastlogin = ? WHERE uid = ?"), {usercode, now, uid}) == 1;
    });
    // Requests name the user together with the device that logged it in: a
    // user not bound to this device yet cannot go on unless that was stored.
    // For one bound to it already, the login only reads.
    if (!stored && user.value(QStringLiteral("usercode")).toString() != usercode)
        return failed(QStringLiteral("登录失败，请稍后再试"));
    // Read again so that the reply shows what the database now holds, a nickname given just above
    // included.
    user = m_db.row(QStringLiteral("SELECT * FROM users WHERE uid = ?"), {uid});
    return ok(userJson(user, c.base), QStringLiteral("登录成功"));
}

QJsonObject CommandHandler::getInformation(Call& c)
{
    const QString code = c.q.value(QStringLiteral("code"));
    // No code, or -1, asks for all texts. An unknown code is answered with success and an empty
    // list.
    const QList<QVariantMap> rows = code == QLatin1String("-1") || code.isEmpty()
        ? m_db.rows(QStringLiteral("SELECT code, content FROM page_texts ORDER BY code"))
        : m_db.rows(QStringLiteral("SELECT code, content FROM page_texts WHERE code = ?"), {code});
    QJsonArray list;
    for (const QVariantMap& row : rows)
        list.append(QJsonObject{{QStringLiteral("code"), row.value(QStringLiteral("code")).toString()},
                                {QStringLiteral("content"), row.value(QStringLiteral("content")).toString()}});
    return ok(QJsonObject{{QStringLiteral("list"), list}});
}

QJsonObject CommandHandler::setUserinfo(Call& c)
{
    if (c.user.isEmpty())
        return notLoggedIn();
    const qint64 uid = c.user.value(QStringLiteral("uid")).toLongLong();
    const QString mobile = c.q.value(QStringLiteral("mobile")).trimmed();
    // The server keeps its own verified flag; a changed number is no longer verified.
    const bool keepsNumber = mobile == c.user.value(QStringLiteral("mobile")).toString();

    // A refused picture changes nothing, so it is looked at first.
    QByteArray picture;
    QString name;
    QByteArray encoded = c.q.value(QStringLiteral("headpic")).toLatin1();
    // The strict decoding below stops at any character outside the Base64 alphabet, and line
    // breaks would count as such.
    encoded.replace('\n', QByteArray()).replace('\r', QByteArray());
    if (!encoded.isEmpty()) {
        // Base64 takes 4 characters for 3 bytes: 12,582,912 bytes become 16,777,216 characters,
        // and the 4 more leave room for padding. Testing the text's length spares decoding an
        // oversized one.
        if (encoded.size() > kMaxPicture * 4 / 3 + 4)
            return failed(QStringLiteral("头像太大"));
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            return failed(QStringLiteral("头像数据有误"));
        // Any format other than png is stored as jpg. The name is made of uid and extension, so a
        // new picture of the same format takes the place of the old one.
        const QString ext = c.q.value(QStringLiteral("picformat")) == QLatin1String("png") ? QStringLiteral("png")
                                                                                          : QStringLiteral("jpg");
        picture = decoded.decoded;
        name = QStringLiteral("%1.%2").arg(uid).arg(ext);
    }
    // The file name stays the same from one picture to the next, so the time in v changes the
    // address; a cache that goes by address would otherwise keep showing the old picture.
    const QString picpath =
        picture.isEmpty() ? QString() : QStringLiteral("/heads/%1?v=%2").arg(name).arg(QDateTime::currentSecsSinceEpoch());
    // Used with and without a picture. Nickname, email and number are all written from the request
    // each time, not only those that changed, while picpath is touched only when there is a new
    // picture. One failing update undoes the other.
    auto storeRows = [&] {
        return m_db.transaction([&] {
            return m_db.exec(QStringLiteral("UPDATE users SET nickname = ?, email = ?, mobile = ?, istruemobile = ? WHERE uid = ?"),
                             {c.q.value(QStringLiteral("nickname")), c.q.value(QStringLiteral("email")), mobile,
                              keepsNumber ? c.user.value(QStringLiteral("istruemobile")).toInt() : 0, uid})
                == 1
                && (picpath.isEmpty()
                    || m_db.exec(QStringLiteral("UPDATE users SET picpath = ? WHERE uid = ?"), {picpath, uid}) == 1);
        });
    };
    if (picture.isEmpty()) {
        if (!storeRows())
            return failed(QStringLiteral("修改失败，请稍后再试"));
        return ok({}, QStringLiteral("修改成功"));
    }
    // The rows are committed once the new picture's bytes are on the disk,
    // and the picture replaces the old one only when they were: a full disk
    // leaves both as they were.
    const bool stored = plat::AtomicFile::write(m_dataDir + QStringLiteral("/heads/") + name, [&](QFile& file) {
        // The order of these steps matters. flush hands Qt's buffer to the system, and only then
        // can fsync put all of it on the disk; storeRows comes last, so that a failed write never
        // reaches the database. A false result from storeRows in turn keeps the new file from
        // replacing the old one.
        return file.write(picture) == picture.size() && file.flush() && ::fsync(file.handle()) == 0 && storeRows();
    });
    if (!stored)
        return failed(QStringLiteral("头像保存失败"));
    return ok(QJsonObject{{QStringLiteral("picpath"), absolute(c.base, picpath)}}, QStringLiteral("修改成功"));
}

// Returns an empty text when the code went out, else the refusal to show to the user.
QString CommandHandler::issueCode(const QString& mobile)
{
    // Held from the look at earlier sends to the storing of the new one: otherwise two requests at
    // once could both find the gap long enough.
    const std::lock_guard lock(m_codeMutex);
    const qint64 now = m_clock.secs();
    // Newest first, which both limits rely on: the first row is the latest send, and row
    // kSendsPerHour - 1 is the one whose ageing frees a place.
    const QList<QVariantMap> sends = m_db.rows(
        QStringLiteral("SELECT time FROM code_sends WHERE mobile = ? AND time > ? ORDER BY time DESC"), {mobile, now - 3600});
    if (!sends.isEmpty()) {
        const qint64 last = sends.first().value(QStringLiteral("time")).toLongLong();
        // A code sent 45 seconds ago leaves 60 - 45 = 15 seconds to wait.
        if (now - last < kSendGap)
            return QStringLiteral("获取验证码太频繁，请%1秒后再试").arg(kSendGap - (now - last));
        if (sends.size() >= kSendsPerHour) {
            // The fifth newest send: once it is an hour old, only four count. Adding 59 rounds the
            // wait up to full minutes, so 61 seconds left give (61 + 59) / 60 = 2.
            const qint64 oldest = sends.at(kSendsPerHour - 1).value(QStringLiteral("time")).toLongLong();
            return QStringLiteral("该号码获取验证码次数过多，请%1分钟后再试").arg((oldest + 3600 - now + 59) / 60);
        }
    }
    // The upper bound is exclusive, so the values run from 0 to 999999; padding turns 42 into
    // 000042.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(0, 1000000), 6, 10, QLatin1Char('0'));
    // The stand-in's SMS gateway: the message the phone would receive. It
    // goes out with the code stored, or neither does.
    const QString outbox = m_dataDir + QStringLiteral("/sms-outbox.jsonl");
    // Remembered so that a failure can cut the outbox back to this length. A file that does not
    // exist yet counts as 0.
    const qint64 before = QFileInfo(outbox).size();
    const QVariantMap sms{{QStringLiteral("mobile"), mobile},
                          {QStringLiteral("text"), QStringLiteral("您的验证码是%1，10分钟内有效。").arg(code)},
                          {QStringLiteral("time"), now}};
    // The outbox line is written last because a rollback takes back the rows but not the file.
    // Clearing old sends may change 0 rows, so only -1 is a failure there, while each insert has
    // to give a row id. The new code starts with no tries counted.
    const bool sent = m_db.transaction([&] {
        return m_db.exec(QStringLiteral("DELETE FROM code_sends WHERE time <= ?"), {now - 3600}) >= 0
            && m_db.exec(QStringLiteral("INSERT OR REPLACE INTO codes (mobile, code, expires, tries) VALUES (?, ?, ?, 0)"),
                         {mobile, code, now + kCodeLifetime})
                > 0
            && m_db.exec(QStringLiteral("INSERT INTO code_sends (mobile, time) VALUES (?, ?)"), {mobile, now}) > 0
            && plat::JsonLines::append(outbox, plat::JsonLines::line(sms));
    });
    // The commit can still fail after the line was appended, or the append may have got only part
    // of it out. Cutting the file back removes the message for a code that was not stored.
    if (!sent) {
        if (QFileInfo(outbox).size() > before)
            QFile::resize(outbox, before);
        return QStringLiteral("验证码发送失败，请稍后再试");
    }
    return QString();
}

bool CommandHandler::receiveSms(const QString& from, const QStringList& recipients, const QString& body)
{
    return m_desk->receiveSms(from, recipients, body);
}

// Gives kOk, kWrongCode, kCodeGone or kFailed; *why is set for the two refusals only, so a caller
// needs its own text for kFailed. take runs inside the transaction and only once the code has
// matched. It must not open a transaction of its own, as the catalogue does not nest them.
int CommandHandler::checkCode(const QString& mobile, const QString& code, QString* why, const std::function<bool()>& take)
{
    const std::lock_guard lock(m_codeMutex);
    int result = kFailed;
    // A wrong try is counted before it is answered; a good code is spent
    // together with what it was given for.
    const bool stored = m_db.transaction([&] {
        // Read inside the transaction, so that the number of tries is the current one when it is
        // tested and raised.
        const QVariantMap row = m_db.row(QStringLiteral("SELECT code, expires, tries FROM codes WHERE mobile = ?"), {mobile});
        const int tries = row.value(QStringLiteral("tries")).toInt();
        if (row.isEmpty()) {
            *why = QStringLiteral("验证码错误");
            // There is no row if no code was sent to this number, or if its code has been used,
            // since success deletes the row.
            result = kWrongCode;
        } else if (row.value(QStringLiteral("expires")).toLongLong() < m_clock.secs()) {
            *why = QStringLiteral("验证码已过期，请重新获取");
            // The test is "less than", so a code is still good in the very second it expires.
            result = kCodeGone;
        } else if (tries >= kCodeTries) {
            *why = QStringLiteral("验证码错误次数过多，已失效，请重新获取");
            result = kCodeGone;
        } else if (code.isEmpty() || row.value(QStringLiteral("code")).toString() != code) {
            // If the try cannot be counted the answer is kFailed, not "wrong code", so no guess is
            // judged without being counted.
            if (m_db.exec(QStringLiteral("UPDATE codes SET tries = tries + 1 WHERE mobile = ?"), {mobile}) != 1)
                return false;
            // tries is the count before this one. With 3, this is the fourth wrong try and 5 - 3 -
            // 1 = 1 is left; with 4, it is the fifth and the code is gone.
            result = tries + 1 >= kCodeTries ? kCodeGone : kWrongCode;
            *why = result == kCodeGone ? QStringLiteral("验证码错误次数过多，已失效，请重新获取")
                                       : QStringLiteral("验证码错误，还可以再试%1次").arg(kCodeTries - tries - 1);
        } else {
            // If take fails, the rollback brings the deleted code back and the user can try it
            // again. If it succeeds, the code cannot be used a second time.
            if (m_db.exec(QStringLiteral("DELETE FROM codes WHERE mobile = ?"), {mobile}) != 1 || !take())
                return false;
            result = kOk;
        }
        // True for the refusals as well: false would roll back the try that was just counted.
        return true;
    });
    // result was set before the commit, so it holds only if the commit went through.
    return stored ? result : kFailed;
}

QJsonObject CommandHandler::sendVcode(Call& c)
{
    const QString mobile = c.q.value(QStringLiteral("mobile")).trimmed();
    if (!isMobile(mobile))
        return failed(QStringLiteral("手机号码有误"));
    // The refusal already names the time to wait, so it is passed on as it is.
    const QString refusal = issueCode(mobile);
    if (!refusal.isEmpty())
        return failed(refusal);
    return ok({}, QStringLiteral("验证码已发送"));
}

QJsonObject CommandHandler::userBinding(Call& c)
{
    if (c.user.isEmpty())
        return notLoggedIn();
    const QString mobile = c.q.value(QStringLiteral("info")).trimmed();
    if (!isMobile(mobile))
        return failed(QStringLiteral("手机号码有误"));
    QString why;
    // The number is bound as checkCode's take: either the code is spent and the number stored as
    // verified, or neither happens.
    const int result = checkCode(mobile, c.q.value(QStringLiteral("code")).trimmed(), &why, [&] {
        return m_db.exec(QStringLiteral("UPDATE users SET mobile = ?, istruemobile = 1 WHERE uid = ?"),
                         {mobile, c.user.value(QStringLiteral("uid"))})
            == 1;
    });
    // checkCode leaves no reason for this case. The refusals below carry its reason and its result
    // as the reply's code, which lets a client tell a wrong code from one that is gone.
    if (result == kFailed)
        return failed(QStringLiteral("绑定失败，请稍后再试"));
    if (result != kOk)
        return failed(why, result);
    return ok({}, QStringLiteral("绑定成功"));
}

QJsonObject CommandHandler::getphonebyimsi(Call& c)
{
    // Answers with the number stored for the recognised user and reads nothing else from the
    // request. Without a user the number is empty and fails the test.
    const QString mobile = c.user.value(QStringLiteral("mobile")).toString();
    if (!isMobile(mobile))
        return failed(QStringLiteral("无法识别号码"));
    return ok(QJsonObject{{QStringLiteral("phone"), mobile}, {QStringLiteral("bindcode"), QStringLiteral("0")}});
}

QJsonObject CommandHandler::feedback(Call& c)
{
    const QString content = c.q.value(QStringLiteral("content")).trimmed();
    if (content.isEmpty())
        return failed(QStringLiteral("反馈内容不能为空"));
    // A request without a known user is stored under uid 0. Content beyond 2000 characters is cut
    // off rather than refused.
    if (m_db.exec(QStringLiteral("INSERT INTO feedback (uid, content, ver, time) VALUES (?, ?, ?, ?)"),
                  {c.user.value(QStringLiteral("uid"), 0), content.left(2000), c.q.value(QStringLiteral("ver")),
                   QDateTime::currentSecsSinceEpoch()})
        <= 0)
        return failed(QStringLiteral("提交失败，请稍后再试"));
    return ok({}, QStringLiteral("感谢您的反馈"));
}

QJsonObject CommandHandler::setUserSpread(Call& c)
{
    const QString phone = c.q.value(QStringLiteral("phone")).trimmed();
    // The SMS recommendation names the user's number; a share to the
    // messaging app names "微博" in its place.
    if (phone != QStringLiteral("微博") && !isMobile(phone))
        return failed(QStringLiteral("手机号码有误"));
    // As with feedback, a request without a known user is stored under uid 0.
    if (m_db.exec(QStringLiteral("INSERT INTO spreads (uid, phone, time) VALUES (?, ?, ?)"),
                  {c.user.value(QStringLiteral("uid"), 0), phone, QDateTime::currentSecsSinceEpoch()})
        <= 0)
        return failed(QStringLiteral("推荐失败，请稍后再试"));
    return ok({}, QStringLiteral("推荐成功"));
}

// Acknowledges the call and stores nothing.
QJsonObject CommandHandler::recordPointUpload(Call&)
{
    return ok();
}

QJsonObject CommandHandler::checkIn(Call& c)
{
    QJsonObject data{{QStringLiteral("isupdate"), m_options.updateForced ? 1 : 0}};
    // A package that is found takes precedence over the address set in the options. With neither,
    // updateaddress is left out of the reply, while isupdate is sent in any case.
    const QString package = UpdatePackage::address(m_options, m_dataDir);
    const QString offered = package.isEmpty() ? m_options.updateAddress : package;
    if (!offered.isEmpty())
        data.insert(QStringLiteral("updateaddress"), absolute(c.base, offered));
    return ok(data);
}

// ---- carrier service ----------------------------------------------------

// ---- uploads ------------------------------------------------------------

QString CommandHandler::uploadPolicy(const QString& fileName, qint64 uid) const
{
    // Names the file and the user the upload is for and limits it to one hour. Base64 only makes
    // it fit for transport: the content stays readable, and it is the signature that ties the
    // client to it.
    const QJsonObject policy{{QStringLiteral("filename"), fileName},
                             {QStringLiteral("expires"), QDateTime::currentSecsSinceEpoch() + 3600},
                             {QStringLiteral("uid"), uid}};
    return QString::fromLatin1(QJsonDocument(policy).toJson(QJsonDocument::Compact).toBase64());
}

QString CommandHandler::uploadSignature(const QString& policy) const
{
    // The signature covers the Base64 text, not the JSON inside, so checkUpload can compare before
    // it decodes anything. The result is in upper case, and that comparison is case-sensitive.
    return plat::Crypto::md5HexUpper((policy + m_signKey).toUtf8());
}

bool CommandHandler::checkUpload(const QString& policy, const QString& signature, QString* uid) const
{
    // The signature comes first, so that the fields below are read only from a policy signed with
    // this key. On a mismatch *uid stays as it was; for an expired policy it is set although the
    // result is false.
    if (policy.isEmpty() || signature != uploadSignature(policy))
        return false;
    const QJsonObject decoded = QJsonDocument::fromJson(QByteArray::fromBase64(policy.toLatin1())).object();
    *uid = QString::number(decoded.value(QStringLiteral("uid")).toInteger());
    return decoded.value(QStringLiteral("expires")).toInteger() >= QDateTime::currentSecsSinceEpoch();
}

qint64 CommandHandler::recordUpload(const QString& storedName, const QString& original, qint64 size, qint64 maker)
{
    // A maker of 0 or less is stored as NULL, not as a user id. The result is the new row's id, or
    // -1 on failure.
    return m_db.exec(QStringLiteral("INSERT INTO uploads (name, original, size, uid, time) VALUES (?, ?, ?, ?, ?)"),
                     {storedName, original, size, maker > 0 ? QVariant(maker) : QVariant(), QDateTime::currentSecsSinceEpoch()});
}

// ---- catalogue ----------------------------------------------------------

QJsonObject CommandHandler::toneJson(const QVariantMap& tone, const QString& base) const
{
    return CatalogueDesk::toneJson(tone, base);
}

QJsonObject CommandHandler::columnJson(const QVariantMap& column, const QString& base) const
{
    return CatalogueDesk::columnJson(column, base);
}

QJsonObject CommandHandler::getPartlist(Call& c)
{
    return ok(CatalogueDesk(m_db).getPartlist(c.q, c.base));
}

QJsonObject CommandHandler::getToplist(Call& c)
{
    return ok(CatalogueDesk(m_db).getToplist(c.q, c.base));
}

QJsonObject CommandHandler::searchContent(Call& c)
{
    return ok(CatalogueDesk(m_db).searchContent(c.q, c.base));
}

QJsonObject CommandHandler::getRecommend(Call& c)
{
    return ok(CatalogueDesk(m_db).getRecommend(c.q, c.base));
}

QJsonObject CommandHandler::getRinginfo(Call& c)
{
    const QVariantMap tone = m_db.row(QStringLiteral("SELECT * FROM tones WHERE id = ?"), {toLong(c.q.value(QStringLiteral("ringid")))});
    if (tone.isEmpty())
        return failed(QStringLiteral("铃声不存在"));
    QJsonObject data = toneJson(tone, c.base);
    // The tone goes out twice: its fields directly in data, and as the single element of a list.
    data.insert(QStringLiteral("list"), QJsonArray{toneJson(tone, c.base)});
    return ok(data);
}

// Gives three entries in a fixed order: preview, download and the address for statistics. getPlay
// picks by position, so the order must stay. An empty array means that there is no such tone.
QJsonArray CommandHandler::fileUrls(qint64 ringid, int source, const QString& base)
{
    QString preview;
    QString download;
    if (source == 3) {
        const QVariantMap work = m_db.row(QStringLiteral("SELECT * FROM works WHERE playid = ?"), {ringid});
        // The column may hold several addresses joined by "|": the first is the download, the last
        // the preview. A single address serves as both.
        const QStringList urls = work.value(QStringLiteral("url")).toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (!urls.isEmpty()) {
            download = uploadAddress(base, urls.first());
            preview = uploadAddress(base, urls.last());
        }
    } else if (source == 2) {
        // Rows without an address of their own are passed over; they are served from the
        // catalogue's files below.
        const QVariantMap crbt = m_db.row(QStringLiteral("SELECT url FROM user_crbt WHERE ringid = ? AND url IS NOT NULL AND url != ''"), {ringid});
        if (!crbt.isEmpty())
            preview = download = uploadAddress(base, crbt.value(QStringLiteral("url")).toString());
    }
    if (preview.isEmpty()) {
        // Sources 2 and 3 also end up here when they found no address, and the id is then taken as
        // a catalogue tone's. The count keeps addresses from being made up for a tone that does
        // not exist.
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM tones WHERE id = ?"), {ringid}) == 0)
            return {};
        preview = base + QStringLiteral("/audio/%1.mp3").arg(ringid);
        download = base + QStringLiteral("/audio/%1.m4a").arg(ringid);
    }
    auto entry = [](const QString& url, int type, int endtime, int limit) {
        return QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("type"), type},
                           {QStringLiteral("endtime"), endtime}, {QStringLiteral("downloadBety"), limit}};
    };
    return QJsonArray{entry(preview, 1, 600, 0), entry(download, 2, 600, 0),
                      entry(base + QStringLiteral("/stat/%1").arg(ringid), 3, 0, -1)};
}

QJsonObject CommandHandler::getFileurllist(Call& c)
{
    const qint64 ringid = toLong(c.q.value(QStringLiteral("ringid")));
    // Without a source the value is 1, which goes straight to the catalogue's own files.
    const QJsonArray list = fileUrls(ringid, int(toLong(c.q.value(QStringLiteral("source")), 1)), c.base);
    if (list.isEmpty())
        return failed(QStringLiteral("铃声不存在"));
    return ok(QJsonObject{{QStringLiteral("list"), list}});
}

QJsonObject CommandHandler::getPlay(Call& c)
{
    const qint64 ringid = toLong(c.q.value(QStringLiteral("ringid")));
    const QJsonArray list = fileUrls(ringid, int(toLong(c.q.value(QStringLiteral("source")), 1)), c.base);
    if (list.isEmpty())
        return failed(QStringLiteral("铃声不存在"));
    // File type 2 picks the second entry, the download; any other value picks the preview. The
    // full list is sent along with the chosen address.
    const int pick = toLong(c.q.value(QStringLiteral("filetype"))) == 2 ? 1 : 0;
    return ok(QJsonObject{{QStringLiteral("url"), list.at(pick).toObject().value(QStringLiteral("url"))},
                          {QStringLiteral("list"), list}});
}

QJsonObject CommandHandler::getLyric(Call& c)
{
    const qint64 id = toLong(c.q.value(QStringLiteral("objIDs")));
    const QVariantMap tone = m_db.row(QStringLiteral("SELECT * FROM tones WHERE id = ?"), {id});
    if (tone.isEmpty())
        return failed(QStringLiteral("暂无歌词"));
    const QString name = tone.value(QStringLiteral("name")).toString();
    const QString singer = tone.value(QStringLiteral("singer")).toString();
    // Filler lines around the tone's own name and singer; the loop below repeats them for as long
    // as the tone plays.
    const QStringList lines{QStringLiteral("《%1》").arg(name), QStringLiteral("演唱：%1").arg(singer),
                            QStringLiteral("旋律轻轻响起"), QStringLiteral("把心事唱给你听"), QStringLiteral("%1").arg(name)};
    QString lrc;
    const qint64 seconds = tone.value(QStringLiteral("seconds")).toLongLong();
    for (qint64 t = 0, i = 0; t < seconds; t += 5, ++i)
        lrc += QStringLiteral("[%1:%2.00]%3\n").arg(t / 60, 2, 10, QLatin1Char('0')).arg(t % 60, 2, 10, QLatin1Char('0'))
                   .arg(lines.at(int(i % lines.size())));
    const QJsonArray list{QJsonObject{{QStringLiteral("objid"), id}, {QStringLiteral("time"), lrc}}};
    QJsonObject out = ok(QJsonObject{{QStringLiteral("list"), list}});
    out.insert(QStringLiteral("list"), list); // the lyric reader takes the top-level list
    return out;
}

