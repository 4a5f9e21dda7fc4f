/*
 * Plays the carrier's part for a user's ring-back tones: listing, setting and deleting them,
 * opening the services and taking uploads. Tones live in user_crbt, while the carrier_ tables hold
 * what is still to happen to them or keeps them out of the library. Delayed changes have no timer:
 * settle() applies those that are due when a later command of the same user arrives. Commands that
 * touch the library therefore take the user's lock, settle, and only then check limits and write,
 * with related writes grouped in one transaction.
 */
#include "server/CarrierDesk.h"

#include "server/Catalogue.h"
#include "server/CommandHandler.h"
#include "server/Desk.h"
#include "server/ServerOptions.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <climits>

using namespace desk;

namespace {

// The outer reply is a success even when res is a refusal: the request was handled, and res
// carries the carrier's verdict. A failed() reply is kept for other errors.
QJsonObject carrierAnswer(int res, const QString& resmsg)
{
    return ok(QJsonObject{{QStringLiteral("res"), res}, {QStringLiteral("resmsg"), resmsg}});
}

// An opening that could not be stored: the client shows a carrier answer's
// message, where a failed reply reads as the number's plan refusing it.
QJsonObject openingNotStored(const QString& message)
{
    return ok(QJsonObject{{QStringLiteral("res"), 0}, {QStringLiteral("message"), message}});
}

// Splits on commas and bars, trims, and drops blanks and repeats while keeping the first order:
// "A, B|A,," gives A and B. Blank text gives an empty list.
QStringList callerList(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        const QString number = part.trimmed();
        if (!number.isEmpty() && !out.contains(number))
            out << number;
    }
    return out;
}

// "0" stands for every caller and is no number, so a list of just "0" gives false and "0" with A
// gives true.
bool holdsNumbers(const QStringList& callers)
{
    for (const QString& number : callers) {
        if (number != QLatin1String("0"))
            return true;
    }
    return false;
}

// Milliseconds, for the since columns compared in settle(). The addtime and updatetime columns
// hold seconds, so the two must not be mixed.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Names with a test marker do not pass the carrier's review.
bool failsReview(const QString& title)
{
    return title.contains(QStringLiteral("测试")) || title.contains(QLatin1String("test"), Qt::CaseInsensitive);
}

// Values of user_crbt.diystate. A setting goes from 3 to 2; an upload goes from 1 to 2 or to 4, as
// fixed when it was stored.
constexpr int kPendingSetting = 3;
constexpr int kPendingReview = 1;
constexpr int kActive = 2;
constexpr int kRefused = 4;

// The rows of a user's library: works kept aside are not in it.
const QString kInLibrary = QStringLiteral(" AND id NOT IN (SELECT row_id FROM carrier_aside)");

// The carrier's number for opening requests by SMS.
const QString kOpeningSmsNumber = QStringLiteral("10658000");

} // namespace

// Creates the tables before any command can use them. The statements can be repeated at each
// start, as existing tables and their rows are kept.
CarrierDesk::CarrierDesk(Catalogue& db, const ServerOptions& options, CommandHandler& handler)
    : m_db(db)
    , m_options(options)
    , m_handler(handler)
{
    // AUTOINCREMENT keeps an id from being given again after its row is deleted, which nextId()
    // relies on for distinct work and tone numbers.
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS carrier_ids (id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER)"));
    // The primary key allows one waiting change per tone, so a new one replaces the old. The
    // outcome column is the diystate the tone gets once the delay has passed.
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS carrier_pending (row_id INTEGER PRIMARY KEY, since INTEGER NOT NULL,"
                             " outcome INTEGER NOT NULL)"));
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS carrier_openings (uid INTEGER NOT NULL, type INTEGER NOT NULL,"
                             " since INTEGER NOT NULL, PRIMARY KEY (uid, type))"));
    // fitted: set aside by fitting the library to a newly verified number's places.
    m_db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS carrier_aside (row_id INTEGER PRIMARY KEY, fitted INTEGER NOT NULL DEFAULT 0)"));
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so one without this column
    // gets it here. Its rows then read 0, as set aside by an upload.
    if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('carrier_aside') WHERE name = 'fitted'")) == 0)
        m_db.exec(QStringLiteral("ALTER TABLE carrier_aside ADD COLUMN fitted INTEGER NOT NULL DEFAULT 0"));
    closeServicesAtStart();
}

// Decides by the first three digits: 186 gives 2, 189 gives 3. Every other prefix, and an empty
// number too, falls to carrier 1.
int CarrierDesk::carrierOf(const QString& mobile)
{
    static const QStringList kSecond{QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132"),
                                     QStringLiteral("145"), QStringLiteral("155"), QStringLiteral("156"),
                                     QStringLiteral("185"), QStringLiteral("186")};
    static const QStringList kThird{QStringLiteral("133"), QStringLiteral("153"), QStringLiteral("180"),
                                    QStringLiteral("181"), QStringLiteral("189")};
    const QString prefix = mobile.left(3);
    if (kSecond.contains(prefix))
        return 2;
    if (kThird.contains(prefix))
        return 3;
    return 1;
}

// Only the fourth digit counts: a number starting 1387 gives "0571". A number too short to have
// one reads as 0 and gets the default.
QString CarrierDesk::areaOf(const QString& mobile)
{
    switch (mobile.mid(3, 1).toInt()) {
    case 1: return QStringLiteral("0215"); // Shanghai
    case 2: return QStringLiteral("0200"); // Guangzhou
    case 7: return QStringLiteral("0571"); // Hangzhou
    default: return QStringLiteral("0755");
    }
}

// Negative values are the carrier's "no figure given".
CarrierDesk::Limits CarrierDesk::limitsOf(int carrier) const
{
    Limits limits;
    switch (carrier) {
    case 2: limits = {5, 3, 10, 1}; break;
    case 3: limits = {-1, -1, -1, -1}; break;
    default: limits = {10, 5, 20, 5}; break;
    }
    // A positive option replaces the DIY limit of whichever carrier applies, also where that
    // carrier gives no figure.
    if (m_options.diymax > 0)
        limits.diymax = m_options.diymax;
    return limits;
}

// The limits to enforce, whereas limitsOf() gives the figures to announce. Here missing figures
// are filled in so that callers can compare counts directly; only setnummax may stay negative,
// which setTone() takes as no limit.
CarrierDesk::Limits CarrierDesk::limitsFor(const QVariantMap& user) const
{
    // Without a verified number no carrier information was announced, so none is enforced.
    if (!isVerified(user))
        return {INT_MAX, INT_MAX, -1, INT_MAX};
    Limits limits = limitsOf(carrierOf(user.value(QStringLiteral("mobile")).toString()));
    // crbtmax is filled first because the other two fall back on it. For carrier 3 without a
    // diymax option, all three turn from -1 into 50.
    if (limits.crbtmax < 0)
        limits.crbtmax = 50;
    if (limits.onsetcrbtmax < 0)
        limits.onsetcrbtmax = limits.crbtmax;
    if (limits.diymax < 0)
        limits.diymax = limits.crbtmax;
    return limits;
}

// kInLibrary starts with AND and names a bare id column, so it fits only after a WHERE in a query
// where id means user_crbt's own.
int CarrierDesk::diyInLibrary(qint64 uid)
{
    return m_db.count(QStringLiteral("SELECT COUNT(*) FROM user_crbt WHERE uid = ? AND isdiy = 1") + kInLibrary, {uid});
}

int CarrierDesk::inLibrary(qint64 uid)
{
    return m_db.count(QStringLiteral("SELECT COUNT(*) FROM user_crbt WHERE uid = ?") + kInLibrary, {uid});
}

// With byUploads true, only works set aside by uploads count; those moved by fitLibrary() are
// marked fitted and left out. With false, all waiting DIY works count.
int CarrierDesk::diyAside(qint64 uid, bool byUploads)
{
    return m_db.count(QStringLiteral("SELECT COUNT(*) FROM carrier_aside a JOIN user_crbt u ON u.id = a.row_id"
                                     " WHERE u.uid = ? AND u.isdiy = 1")
                          + (byUploads ? QStringLiteral(" AND a.fitted = 0") : QString()),
                      {uid});
}

// Gives the stored names of the user's own uploads, in the order sent. It is all or nothing: one
// address that does not match, names another host or belongs to another user empties the whole
// result, which the caller takes as a refusal.
QStringList CarrierDesk::ownUploads(const QString& addresses, const QString& base, qint64 uid)
{
    // Matched as sent, so that no encoded character stands for a separator.
    static const QRegularExpression kAddress(
        QStringLiteral("^http://([A-Za-z0-9.-]{1,253})(?::(\\d{1,5}))?/uploads/([A-Za-z0-9._-]{1,160})$"));
    // Empty parts are kept on purpose of the check: an empty text, or a bar too many, yields a
    // part that fails the match below.
    const QStringList parts = addresses.split(QLatin1Char('|'));
    if (parts.size() > kMaxAddresses)
        return {};
    // The server listens on loopback only: another name in the request's
    // Host header is the client's word, not an address of this server.
    const QStringList ownHosts{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
    // Port 80 stands in when base names none, just as for an address without a port, so that the
    // two compare equal.
    const int askedPort = QUrl(base).port(80);
    QStringList names;
    for (const QString& part : parts) {
        // Captures of a failed match are empty, so reading them before hasMatch() is tested yields
        // an empty host, which is not in the list.
        const QRegularExpressionMatch m = kAddress.match(part);
        const QString host = m.captured(1).toLower();
        const int port = m.captured(2).isEmpty() ? 80 : m.captured(2).toInt();
        // The request's own port too: reached through a forwarded port, the
        // server handed out addresses on that one.
        const bool own = ownHosts.contains(host) && (port == m_options.port || port == askedPort);
        if (!m.hasMatch() || !own)
            return {};
        // Uploads stored by an earlier version have no maker: nobody's.
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM uploads WHERE name = ? AND uid = ?"), {m.captured(3), uid}) == 0)
            return {};
        names << m.captured(3);
    }
    return names;
}

// m_locksMutex covers only finding or creating the user's mutex; waiting for it happens
// afterwards, so one busy user does not hold up the others. The returned lock must be kept in a
// named variable for the whole command. The mutex is not recursive: helpers such as settle() and
// setTone() expect it held and must not take it again.
std::unique_lock<std::mutex> CarrierDesk::lockUser(qint64 uid)
{
    std::mutex* mutex = nullptr;
    {
        const std::lock_guard lock(m_locksMutex);
        mutex = &m_userLocks[uid];
    }
    return std::unique_lock(*mutex);
}

// Needs both the flag and a well-formed number. An empty user map gives false.
bool CarrierDesk::isVerified(const QVariantMap& user)
{
    return user.value(QStringLiteral("istruemobile")).toInt() == 1
        && CommandHandler::isMobile(user.value(QStringLiteral("mobile")).toString());
}

// Here exec() is read as giving the new id for an INSERT and the number of changed rows for an
// UPDATE or DELETE, with negative values for failure. Anything not positive becomes -1.
qint64 CarrierDesk::nextId()
{
    const qint64 id = m_db.exec(QStringLiteral("INSERT INTO carrier_ids (time) VALUES (?)"), {nowMs()});
    return id > 0 ? id : -1;
}

// Moves a tone to its waiting state now and notes the final one for settle(). Both writes must
// hold together, so it is called inside the caller's transaction, and false must make that
// transaction fail. A repeated call restarts the delay.
bool CarrierDesk::makePending(qint64 rowId, int pendingState, int finalState)
{
    if (m_db.exec(QStringLiteral("UPDATE user_crbt SET diystate = ? WHERE id = ?"), {pendingState, rowId}) != 1)
        return false;
    return m_db.exec(QStringLiteral("INSERT OR REPLACE INTO carrier_pending (row_id, since, outcome) VALUES (?, ?, ?)"),
                     {rowId, nowMs(), finalState})
        > 0;
}

// Applies what has waited long enough: with a delay of 5000, a change noted at 1000 is due from
// 6000 on. The user map passed in is not refreshed, so a caller that needs the service flags must
// read them again.
void CarrierDesk::settle(const QVariantMap& user)
{
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    const qint64 due = nowMs() - m_options.carrierDelayMs;
    const QList<QVariantMap> done = m_db.rows(
        QStringLiteral("SELECT p.row_id, p.outcome FROM carrier_pending p JOIN user_crbt u ON u.id = p.row_id"
                       " WHERE u.uid = ? AND p.since <= ?"),
        {uid, due});
    for (const QVariantMap& row : done) {
        const qint64 id = row.value(QStringLiteral("row_id")).toLongLong();
        // The waiting row goes only after the state was written; if that fails, the row stays and
        // the next settling tries again.
        if (m_db.exec(QStringLiteral("UPDATE user_crbt SET diystate = ? WHERE id = ?"), {row.value(QStringLiteral("outcome")), id}) >= 0)
            m_db.exec(QStringLiteral("DELETE FROM carrier_pending WHERE row_id = ?"), {id});
    }
    for (const QVariantMap& row : m_db.rows(QStringLiteral("SELECT type FROM carrier_openings WHERE uid = ? AND since <= ?"), {uid, due})) {
        const qint64 type = row.value(QStringLiteral("type")).toLongLong();
        // A column name cannot be bound as a value, so it is chosen from two fixed words. Type 2
        // is the DIY service, anything else the ring-back service.
        const QString column = type == 2 ? QStringLiteral("isdiy") : QStringLiteral("iscrbt");
        if (m_db.exec(QStringLiteral("UPDATE users SET %1 = 1 WHERE uid = ?").arg(column), {uid}) >= 0)
            m_db.exec(QStringLiteral("DELETE FROM carrier_openings WHERE uid = ? AND type = ?"), {uid, type});
    }
    fitLibrary(user);
}

// Brings the library down to the limits of the user's verified number by moving tones aside. It
// returns early when both counts fit, so settling an ordinary library costs only the counts.
void CarrierDesk::fitLibrary(const QVariantMap& user)
{
    if (!isVerified(user))
        return;
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    const Limits limits = limitsFor(user);
    int diy = diyInLibrary(uid);
    int all = inLibrary(uid);
    if (diy <= limits.diymax && all <= limits.crbtmax)
        return;
    // Nothing is deleted: what waits aside is set again once there is room.
    // Not stored now, it is set aside at the next settling.
    m_db.transaction([&] {
        // Rows at the front go aside first: DIY works before other tones, then tones without
        // callers, then the newest. Tones in use by callers thus stay longest within their kind.
        const QList<QVariantMap> rows = m_db.rows(
            QStringLiteral("SELECT id, isdiy FROM user_crbt WHERE uid = ?") + kInLibrary
                + QStringLiteral(" ORDER BY isdiy = 1 DESC, COALESCE(caller, '') = '' DESC, addtime DESC, id DESC"),
            {uid});
        for (const QVariantMap& row : rows) {
            const bool isDiy = row.value(QStringLiteral("isdiy")).toInt() == 1;
            // With crbtmax 3, diymax 1 and two DIY works among four tones, the first DIY work goes
            // aside, all drops to 3 and diy to 1, and the rest stay. A catalogue tone goes only
            // when no DIY work is left and the total is still too high.
            if (all <= limits.crbtmax && !(isDiy && diy > limits.diymax))
                continue;
            if (m_db.exec(QStringLiteral("INSERT INTO carrier_aside (row_id) VALUES (?)"), {row.value(QStringLiteral("id"))}) <= 0)
                return false;
            --all;
            diy -= int(isDiy);
        }
        // Under the new number's places every work waiting waits by this
        // fitting: the user's uploads may put as many aside again.
        return m_db.exec(QStringLiteral("UPDATE carrier_aside SET fitted = 1 WHERE row_id IN (SELECT id FROM user_crbt WHERE uid = ?)"),
                         {uid})
            >= 0;
    });
}

// One row holds one length, so the three playtime fields carry the same number, sent as text. The
// client sees ringid as objid; the row's own id stays inside the server.
QJsonObject CarrierDesk::toneJson(const QVariantMap& row, const QString& base) const
{
    const qint64 ringid = row.value(QStringLiteral("ringid")).toLongLong();
    const QString seconds = QString::number(row.value(QStringLiteral("seconds")).toLongLong());
    return QJsonObject{
        {QStringLiteral("objid"), ringid},
        {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
        {QStringLiteral("artname"), row.value(QStringLiteral("singer")).toString()},
        {QStringLiteral("picpath"), base + QStringLiteral("/img/tone-%1.png").arg(ringid)},
        // Ring type 3: a ring-back tone.
        {QStringLiteral("type"), 3},
        {QStringLiteral("caller"), row.value(QStringLiteral("caller")).toString()},
        {QStringLiteral("diystate"), row.value(QStringLiteral("diystate")).toInt()},
        {QStringLiteral("isdiy"), row.value(QStringLiteral("isdiy")).toInt()},
        {QStringLiteral("sourcetype"), row.value(QStringLiteral("sourcetype")).toInt()},
        {QStringLiteral("sourceid"), row.value(QStringLiteral("sourceid")).toString()},
        {QStringLiteral("crbtprice"), 200},
        {QStringLiteral("wavplaytime"), seconds},
        {QStringLiteral("m4rplaytime"), seconds},
        {QStringLiteral("mp3playtime"), seconds},
        {QStringLiteral("addtime"), row.value(QStringLiteral("addtime")).toLongLong()},
        {QStringLiteral("ringdownnum"), QStringLiteral("0")},
        {QStringLiteral("ringtestnum"), QStringLiteral("0")},
    };
}

// An empty user reads as uid 0, so the lock can be taken before the login check; it is released on
// return.
QJsonObject CarrierDesk::getCrbtList(const CommandQuery& q, const QString& base, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    settle(user);
    const QString caller = q.value(QStringLiteral("caller")).trimmed();
    QJsonArray list;
    for (const QVariantMap& row :
         m_db.rows(QStringLiteral("SELECT * FROM user_crbt WHERE uid = ?") + kInLibrary + QStringLiteral(" ORDER BY addtime DESC, id DESC"),
                   {uid})) {
        // Compares whole list entries, so a number does not match a longer one that contains it.
        // Asking for "0" lists the tones set for every caller, which do not appear when a single
        // number is asked for.
        if (!caller.isEmpty() && !callerList(row.value(QStringLiteral("caller")).toString()).contains(caller))
            continue;
        list.append(toneJson(row, base));
    }
    return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("total_count"), list.size()}});
}

// idtype tells where ringid belongs: 3 is an activity work, 2 the user's own tone, other values a
// catalogue tone.
QJsonObject CarrierDesk::setUserCrbt(const CommandQuery& q, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    return setTone(user, toLong(q.value(QStringLiteral("ringid"))), int(toLong(q.value(QStringLiteral("idtype")), 1)),
                   callerList(q.value(QStringLiteral("caller"))), q.value(QStringLiteral("callername")));
}

// The default flag overrides any callers sent: the list is left empty, and setTone() turns that
// into "0".
QJsonObject CarrierDesk::settingUserCrbt(const CommandQuery& q, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    // The older form of the setting: a default flag in place of the callers.
    const bool isDefault = toLong(q.value(QStringLiteral("isdefault"))) == 1;
    return setTone(user, toLong(q.value(QStringLiteral("ringid"))), 1,
                   isDefault ? QStringList() : callerList(q.value(QStringLiteral("caller"))), QString());
}

// Expects a logged-in user whose lock is held. It finds the tone or makes a copy of it, checks
// places and state, takes the callers away from the user's other tones and adds them to this one.
// Settling comes first so that the checks see states and places as they are now.
QJsonObject CarrierDesk::setTone(const QVariantMap& user, qint64 ringid, int idtype, const QStringList& given,
                                 const QString& callername)
{
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    settle(user);
    // No callers: the tone every caller hears.
    const QStringList callers = given.isEmpty() ? QStringList{QStringLiteral("0")} : given;
    const Limits limits = limitsFor(user);
    const int crbtmax = limits.crbtmax;
    const int onsetcrbtmax = limits.onsetcrbtmax;
    // "0" takes no contact place: "0", A and B count as two. A negative limit switches the check
    // off.
    if (limits.setnummax >= 0 && callers.size() - int(callers.contains(QStringLiteral("0"))) > limits.setnummax)
        return carrierAnswer(kResTooManyCallers, QStringLiteral("联系人号码数量超过上限%1").arg(limits.setnummax));

    // The copy, the callers the other tones give up and this tone's callers
    // are stored together or not at all.
    QJsonObject answer;
    // The lambda returns true for a refusal as well, with the reason in answer; false is kept for
    // a failed write, which undoes the others and leads to the general failure reply below.
    const bool stored = m_db.transaction([&] {
        // Looks past kInLibrary on purpose of finding works kept aside, which are set again by
        // this same command.
        QVariantMap row = m_db.row(QStringLiteral("SELECT * FROM user_crbt WHERE uid = ? AND ringid = ?"), {uid, ringid});
        if (row.isEmpty() && idtype != 2) {
            // A catalogue tone or an activity work: its copy in the user's library, made now.
            const QVariantMap tone = idtype == 3
                ? m_db.row(QStringLiteral("SELECT name, phone AS singer, 30 AS seconds FROM works WHERE workid = ?"), {ringid})
                : m_db.row(QStringLiteral("SELECT * FROM tones WHERE id = ?"), {ringid});
            if (tone.isEmpty()) {
                answer = failed(QStringLiteral("彩铃不存在"));
                return true;
            }
            if (inLibrary(uid) >= crbtmax) {
                answer = carrierAnswer(kResLibraryFull, QStringLiteral("个人彩铃库已满"));
                return true;
            }
            // The copy starts without callers, which are merged in below. Its sourcetype is 3 for
            // a work and 2 for a catalogue tone; uploads use 1.
            const qint64 id = m_db.exec(
                QStringLiteral("INSERT INTO user_crbt (uid, ringid, name, singer, caller, callername, diystate, isdiy, sourcetype,"
                               " sourceid, seconds, addtime) VALUES (?, ?, ?, ?, '', '', ?, 0, ?, ?, ?, ?)"),
                {uid, ringid, tone.value(QStringLiteral("name")), tone.value(QStringLiteral("singer")), kPendingSetting,
                 idtype == 3 ? 3 : 2,
                 QString::number(ringid), tone.value(QStringLiteral("seconds")), QDateTime::currentSecsSinceEpoch()});
            if (id <= 0)
                return false;
            // Read back so that the steps below treat a new copy and an existing tone alike.
            row = m_db.row(QStringLiteral("SELECT * FROM user_crbt WHERE id = ?"), {id});
        }
        if (row.isEmpty()) {
            // The user's own tone withdrawn or never registered: a new upload gives it again.
            answer = carrierAnswer(kResUnknownTone, QStringLiteral("彩铃不存在"));
            return true;
        }
        const qint64 rowId = row.value(QStringLiteral("id")).toLongLong();
        // A work kept aside takes a DIY place and a personal place now, when both are free.
        const bool aside = m_db.count(QStringLiteral("SELECT COUNT(*) FROM carrier_aside WHERE row_id = ?"), {rowId}) > 0;
        // A work aside is not in either count, so it needs a free place in both: with diymax 5,
        // four DIY works in the library let it in and five do not.
        if (aside && diyInLibrary(uid) >= limits.diymax) {
            answer = carrierAnswer(kResLibraryFull, QStringLiteral("DIY彩铃库已满"));
            return true;
        }
        if (aside && inLibrary(uid) >= crbtmax) {
            answer = carrierAnswer(kResLibraryFull, QStringLiteral("个人彩铃库已满"));
            return true;
        }
        const int state = row.value(QStringLiteral("diystate")).toInt();
        if (state == kRefused) {
            answer = carrierAnswer(0, QStringLiteral("该彩铃未通过审核，无法设置"));
            return true;
        }
        // A review already has its waiting row. makePending() would replace that row and with it
        // the outcome, so a refused title would end up active; a tone in review gets only its
        // callers.
        const bool inReview = takesSettingInReview(state);

        QStringList merged = callerList(row.value(QStringLiteral("caller")).toString());
        // The limit counts tones that have contacts, not contacts. It is checked just when this
        // tone gains its first number: with a limit of 3, a fourth such tone is refused, but a
        // tone that already has a number can take more.
        if (holdsNumbers(callers) && !holdsNumbers(merged)
            && m_db.count(QStringLiteral("SELECT COUNT(*) FROM user_crbt WHERE uid = ? AND id <> ? AND caller <> '' AND caller <> '0'"),
                          {uid, rowId})
                >= onsetcrbtmax) {
            answer = carrierAnswer(kResContactLibraryFull, QStringLiteral("个人铃音库联系人彩铃已满"));
            return true;
        }

        // A caller hears one tone: the others give up these callers.
        for (const QVariantMap& other : m_db.rows(QStringLiteral("SELECT id, caller FROM user_crbt WHERE uid = ? AND id <> ?"), {uid, rowId})) {
            // Works aside give up callers too, as this query does not leave them out. "0" is
            // handled like a number, so making a tone the default takes the default from the one
            // that had it.
            QStringList theirs = callerList(other.value(QStringLiteral("caller")).toString());
            const int before = theirs.size();
            for (const QString& number : callers)
                theirs.removeAll(number);
            if (theirs.size() != before
                && m_db.exec(QStringLiteral("UPDATE user_crbt SET caller = ? WHERE id = ?"),
                             {theirs.join(QLatin1Char(',')), other.value(QStringLiteral("id"))})
                    < 0)
                return false;
        }
        // New callers join the old ones: a tone with A that is set for "0" ends with "A,0". The
        // callername, by contrast, is replaced as a whole.
        for (const QString& number : callers) {
            if (!merged.contains(number))
                merged << number;
        }
        // The tests run in order and stop at the first failure. Removing the aside row is what
        // puts the work back in the library, so it belongs to the same transaction as its callers.
        if (m_db.exec(QStringLiteral("UPDATE user_crbt SET caller = ?, callername = ? WHERE id = ?"),
                      {merged.join(QLatin1Char(',')), callername, rowId})
                != 1
            || (!inReview && !makePending(rowId, kPendingSetting, kActive))
            || (aside && m_db.exec(QStringLiteral("DELETE FROM carrier_aside WHERE row_id = ?"), {rowId}) != 1))
            return false;
        answer = carrierAnswer(kResOk, QStringLiteral("设置成功"));
        return true;
    });
    if (!stored)
        return failed(QStringLiteral("设置失败，请稍后再试"));
    return answer;
}

// A tone still in the carrier's review takes its callers now; they hear it
// once the review passes (the review's outcome decides its state).
bool CarrierDesk::takesSettingInReview(int state)
{
    return state == kPendingReview;
}

// The caller parameter selects the scope: "-2" deletes the tone itself, "-1" clears all its
// callers, and other text removes just the numbers listed. A blank caller removes none and still
// answers success.
QJsonObject CarrierDesk::delCrbtSetting(const CommandQuery& q, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    settle(user);
    const qint64 ringid = toLong(q.value(QStringLiteral("ringid")));
    const QString caller = q.value(QStringLiteral("caller")).trimmed();
    const QVariantMap row = m_db.row(QStringLiteral("SELECT * FROM user_crbt WHERE uid = ? AND ringid = ?"), {uid, ringid});
    if (row.isEmpty())
        return carrierAnswer(kResUnknownTone, QStringLiteral("彩铃不存在"));
    const qint64 rowId = row.value(QStringLiteral("id")).toLongLong();
    if (caller == QLatin1String("-2")) {
        // A work waiting aside is no tone of the library: withdrawn, it is gone.
        const bool aside = m_db.count(QStringLiteral("SELECT COUNT(*) FROM carrier_aside WHERE row_id = ?"), {rowId}) > 0;
        // With keepDeleted set, the answer reports success while the tone stays in the library.
        if (m_options.keepDeleted && !aside)
            return carrierAnswer(kResOk, QStringLiteral("删除成功"));
        // The waiting change and the aside mark go with the tone, so nothing keyed by its id is
        // left behind. Those two may match no row, hence the test for failure only, while the tone
        // itself must be exactly one row.
        const bool removed = m_db.transaction([&] {
            return m_db.exec(QStringLiteral("DELETE FROM user_crbt WHERE id = ?"), {rowId}) == 1
                && m_db.exec(QStringLiteral("DELETE FROM carrier_pending WHERE row_id = ?"), {rowId}) >= 0
                && m_db.exec(QStringLiteral("DELETE FROM carrier_aside WHERE row_id = ?"), {rowId}) >= 0;
        });
        if (!removed)
            return failed(QStringLiteral("删除失败，请稍后再试"));
        return carrierAnswer(kResOk, QStringLiteral("删除成功"));
    }
    QStringList callers = callerList(row.value(QStringLiteral("caller")).toString());
    if (caller == QLatin1String("-1"))
        callers.clear();
    else
        for (const QString& number : callerList(caller))
            callers.removeAll(number);
    if (m_db.exec(QStringLiteral("UPDATE user_crbt SET caller = ? WHERE id = ?"), {callers.join(QLatin1Char(',')), rowId}) != 1)
        return failed(QStringLiteral("操作失败，请稍后再试"));
    return carrierAnswer(kResOk, QStringLiteral("操作成功"));
}

QJsonObject CarrierDesk::getUserCrbtState(const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    settle(user);
    // Read again from the table because settle() may just have opened a service, which the user
    // map from before does not show.
    const QVariantMap now = m_db.row(QStringLiteral("SELECT iscrbt, isdiy FROM users WHERE uid = ?"), {uid});
    return ok(QJsonObject{{QStringLiteral("iscrbt"), now.value(QStringLiteral("iscrbt")).toInt() != 0},
                          {QStringLiteral("isdiy"), now.value(QStringLiteral("isdiy")).toInt() != 0}});
}

// Describes the carrier to the client. A missing login is not told apart: an empty user is not
// verified either and gets res 1003.
QJsonObject CarrierDesk::getCrbtSpinfo(const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (!isVerified(user))
        return ok(QJsonObject{{QStringLiteral("res"), 1003}});
    const QString mobile = user.value(QStringLiteral("mobile")).toString();
    settle(user);
    const int carrier = carrierOf(mobile);
    // Takes the raw figures, so carrier 3 is announced with -1 where limitsFor() enforces 50.
    const Limits limits = limitsOf(carrier);
    // A route set in the options replaces the ordinary opening step, separately for each of the
    // two services.
    const QJsonObject crbtOption = m_options.crbtRoute > 0
        ? openingRoute(m_options.crbtRoute, 1)
        : QJsonObject{{QStringLiteral("type"), 1}, {QStringLiteral("url"), QString()},
                      {QStringLiteral("value"), QStringLiteral("10086")}};
    const QJsonObject diyOption = m_options.diyRoute > 0
        ? openingRoute(m_options.diyRoute, 2)
        : QJsonObject{{QStringLiteral("type"), carrier == 1 ? 1 : 10}, {QStringLiteral("url"), QString()},
                      {QStringLiteral("value"), QStringLiteral("10086")}};
    // Carrier 1 puts DIY first, carrier 2 offers DIY beside the catalogue, carrier 3 only the catalogue.
    return ok(QJsonObject{
        {QStringLiteral("res"), 1},
        {QStringLiteral("spcode"), carrier},
        {QStringLiteral("areacode"), areaOf(mobile)},
        {QStringLiteral("checkphonemode"), m_options.checkPhoneMode > 0 ? m_options.checkPhoneMode : 1},
        {QStringLiteral("isonline"), 1},
        {QStringLiteral("isothercrbt"), 1},
        {QStringLiteral("openCrbtOption"), crbtOption},
        {QStringLiteral("crbtmax"), limits.crbtmax},
        {QStringLiteral("onsetcrbtmax"), limits.onsetcrbtmax},
        {QStringLiteral("setnummax"), limits.setnummax},
        {QStringLiteral("isdiy"), carrier == 3 ? 0 : 1},
        {QStringLiteral("openDiyOption"), diyOption},
        {QStringLiteral("diymax"), limits.diymax},
        {QStringLiteral("isonlinetodiy"), carrier == 1 ? 1 : 0},
        {QStringLiteral("openCrbtMessage"), QStringLiteral("正在为您开通彩铃功能")},
        {QStringLiteral("openCrbtMessage2"), QStringLiteral("开通后即可设置彩铃")},
        {QStringLiteral("openDiyMessage"), QStringLiteral("正在为您开通DIY彩铃功能")},
    });
}

// The pwd field decides the step: "-1" asks for a code, an empty one requests an opening that
// settle() completes later, and any other text is checked as a code and opens the service at once.
// A step chosen in the options is tried before these.
QJsonObject CarrierDesk::openCrbt(const CommandQuery& q, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    const int type = int(toLong(q.value(QStringLiteral("type"))));
    const QString own = user.value(QStringLiteral("mobile")).toString();
    QString phone = q.value(QStringLiteral("userphone")).trimmed();
    // Without a number in the request, the account's own is used, and it goes through the same
    // checks.
    if (phone.isEmpty())
        phone = own;
    if (!CommandHandler::isMobile(phone))
        return ok(QJsonObject{{QStringLiteral("res"), 1012}, {QStringLiteral("message"), QStringLiteral("手机号码有误")}});
    // The carriers are compared only if the account has a well-formed number; otherwise there is
    // nothing to compare with.
    if (CommandHandler::isMobile(own) && carrierOf(phone) != carrierOf(own))
        return ok(QJsonObject{{QStringLiteral("res"), kResOtherCarrier},
                              {QStringLiteral("message"), QStringLiteral("您输入的手机号码与该运营商不匹配")}});
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    const QString pwd = q.value(QStringLiteral("pwd")).trimmed();
    // An empty optional means the options have no say in this request, and the ordinary steps
    // follow.
    if (const std::optional<QJsonObject> chosen = chosenOpeningAnswer(type, phone, pwd, uid))
        return *chosen;
    if (pwd == QLatin1String("-1")) {
        // issueCode() answers with the reason for refusing; empty text means the code was issued.
        const QString refusal = m_handler.issueCode(phone);
        if (!refusal.isEmpty())
            return ok(QJsonObject{{QStringLiteral("res"), kResCodeRefused}, {QStringLiteral("message"), refusal}});
        return ok(QJsonObject{{QStringLiteral("res"), 1}, {QStringLiteral("message"), QStringLiteral("验证码已发送")}});
    }
    if (pwd.isEmpty()) {
        // A request without a code: the carrier confirms by SMS and opens the function later.
        if (!requestOpening(uid, type))
            return openingNotStored(QStringLiteral("开通请求发送失败，请稍后再试"));
        return ok(QJsonObject{{QStringLiteral("res"), kResOpenRequested},
                              {QStringLiteral("message"), QStringLiteral("处理成功，请等待确认短信")}});
    }
    QString why;
    const QString column = type == 2 ? QStringLiteral("isdiy") : QStringLiteral("iscrbt");
    // The service is opened inside the check through the callback, which reports true only if
    // exactly one user row changed. A storage failure is told apart from a wrong code by kFailed.
    const int result = m_handler.checkCode(phone, pwd, &why, [&] {
        return m_db.exec(QStringLiteral("UPDATE users SET %1 = 1 WHERE uid = ?").arg(column), {uid}) == 1;
    });
    if (result == CommandHandler::kFailed)
        return openingNotStored(QStringLiteral("开通失败，请稍后再试"));
    if (result != CommandHandler::kOk)
        return ok(QJsonObject{{QStringLiteral("res"), result}, {QStringLiteral("message"), why}});
    return ok(QJsonObject{{QStringLiteral("res"), 1}, {QStringLiteral("message"), QStringLiteral("开通成功")}});
}

// Takes no lock and does not settle, as it neither reads nor changes the library. The signature is
// made from the very policy text that is sent.
QJsonObject CarrierDesk::getUploadurl(const CommandQuery& q, const QString& base, const QVariantMap& user)
{
    if (user.isEmpty())
        return notLoggedIn();
    const QString policy = m_handler.uploadPolicy(q.value(QStringLiteral("filename")),
                                                  user.value(QStringLiteral("uid")).toLongLong());
    return ok(QJsonObject{{QStringLiteral("url"), base + QStringLiteral("/upload")},
                          {QStringLiteral("policy"), policy},
                          {QStringLiteral("signature"), m_handler.uploadSignature(policy)}});
}

// Turns files already uploaded into an activity work or a DIY tone. The checks that can refuse
// come before the transaction, and the user's lock held throughout keeps their counts true until
// the rows are written.
QJsonObject CarrierDesk::uploadUserring(const CommandQuery& q, const QString& base, const QVariantMap& user)
{
    const auto lock = lockUser(user.value(QStringLiteral("uid")).toLongLong());
    if (user.isEmpty())
        return notLoggedIn();
    // The background tone is named by its number.
    static const QRegularExpression kNumber(QStringLiteral("^-?\\d{1,19}$"));
    bool number = false;
    // Two checks, since each catches what the other lets through: the conversion rejects 19-digit
    // values beyond 64 bits, and the pattern rejects forms such as "+5" or surrounding spaces.
    const qint64 backring = q.value(QStringLiteral("backring")).toLongLong(&number);
    if (!number || !kNumber.match(q.value(QStringLiteral("backring"))).hasMatch())
        return failed(QStringLiteral("背景音乐无效"));
    const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
    const QStringList names = ownUploads(q.value(QStringLiteral("url")), base, uid);
    if (names.isEmpty())
        return failed(QStringLiteral("文件地址无效"));
    settle(user);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString title = q.value(QStringLiteral("title")).left(100);
    const qint64 seconds = toLong(q.value(QStringLiteral("playtime")));
    const bool activityWork = toLong(q.value(QStringLiteral("usetype"))) == 2;
    const qint64 actid = toLong(q.value(QStringLiteral("objid")));
    if (activityWork) {
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM activities WHERE actid = ? AND status = 1"), {actid}) == 0)
            return failed(QStringLiteral("活动不存在或已结束"));
        // An upload is one work of an activity.
        for (const QVariantMap& work : m_db.rows(QStringLiteral("SELECT url FROM works WHERE uid = ? AND actid = ?"), {uid, actid})) {
            // A work may hold several files joined by bars. One file in common with an earlier
            // work of the user in this activity is enough to refuse the new one.
            for (const QString& kept : work.value(QStringLiteral("url")).toString().split(QLatin1Char('|'))) {
                if (names.contains(uploadName(kept)))
                    return failed(QStringLiteral("该作品已参加此活动"));
            }
        }
    } else if (!isVerified(user) && m_db.count(QStringLiteral("SELECT COUNT(*) FROM user_crbt WHERE uid = ? AND isdiy = 1"), {uid})
                                         >= kMaxUnverifiedWorks) {
        // limitsFor() sets no practical limit for an unverified user, so this cap is the one that
        // holds.
        return failed(QStringLiteral("未验证手机号码最多保存%1首DIY彩铃，请先验证手机号码或删除后再上传").arg(kMaxUnverifiedWorks));
    }
    // Without a DIY place or a personal place a DIY work waits aside: the
    // user frees them when setting it.
    const Limits limits = limitsFor(user);
    // Activity works take no place in the library and so are never aside. For a DIY work, a full
    // count of either kind is enough.
    const bool aside = !activityWork && (diyInLibrary(uid) >= limits.diymax || inLibrary(uid) >= limits.crbtmax);
    // Only works put aside by uploads count towards the cap, but the message names all that wait,
    // so its figure can be higher than the cap.
    if (aside && diyAside(uid, true) >= kMaxAside)
        return failed(QStringLiteral("已有%1首DIY彩铃等待设置，请先设置或删除后再上传").arg(diyAside(uid, false)));
    // The number, the work or tone and its review are stored together or not
    // at all. Files are kept by their stored names: their addresses are made
    // on the server's address when answered.
    qint64 answered = 0;
    const bool stored = m_db.transaction([&] {
        // One sequence serves both kinds: number 12 becomes playid 8000012 for a work, or
        // kUploadIdBase + 12 as the ringid of a tone.
        const qint64 seq = nextId();
        if (seq < 0)
            return false;
        if (activityWork) {
            // The client gets the work's row id here, not the playid, whereas a tone is answered
            // by its ringid. All file names are kept for a work, but only the first for a tone.
            answered = m_db.exec(
                QStringLiteral("INSERT INTO works (playid, name, phone, uid, setnum, actid, status, updatetime, url)"
                               " VALUES (?, ?, ?, ?, 0, ?, 1, ?, ?)"),
                {8000000 + seq, title, user.value(QStringLiteral("mobile")), uid, actid, now, names.join(QLatin1Char('|'))});
            return answered > 0;
        }
        answered = kUploadIdBase + seq;
        const qint64 rowId = m_db.exec(
            QStringLiteral("INSERT INTO user_crbt (uid, ringid, name, singer, diystate, isdiy, sourcetype, sourceid, url,"
                           " seconds, addtime) VALUES (?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?)"),
            {uid, answered, title, user.value(QStringLiteral("nickname")), kPendingReview, QString::number(backring), names.first(),
             seconds, now});
        // The outcome of the review is settled by the title at upload and shows only after the
        // delay. Until then the tone counts in the library, or waits aside, like any other.
        return rowId > 0 && makePending(rowId, kPendingReview, failsReview(title) ? kRefused : kActive)
            && (!aside || m_db.exec(QStringLiteral("INSERT INTO carrier_aside (row_id) VALUES (?)"), {rowId}) > 0);
    });
    if (!stored)
        return failed(QStringLiteral("上传失败，请稍后再试"));
    return ok(QJsonObject{{QStringLiteral("userringid"), answered}});
}

// ---------------------------------------------------------------- opening steps chosen by tests

QJsonObject CarrierDesk::openingRoute(int route, int type) const
{
    // What the carrier names for each route: an SMS recipient and body, a web
    // or WAP address, a hotline, or a text to read.
    QString url;
    QString value;
    // Fields a route does not use are sent as empty text, and a route without a case here gives
    // both empty.
    switch (route) {
    case 5:
        url = kOpeningSmsNumber;
        value = type == 2 ? QStringLiteral("KTDIY") : QStringLiteral("KTCL");
        break;
    case 6: url = QStringLiteral("https://crbt.carrier.example/open"); break;
    case 7: url = QStringLiteral("http://wap.carrier.example/crbt"); break;
    case 8: url = QStringLiteral("400-800-1234"); break;
    case 9: value = QStringLiteral("请携带身份证到当地营业厅办理彩铃业务。"); break;
    default: break;
    }
    return QJsonObject{{QStringLiteral("type"), route}, {QStringLiteral("url"), url}, {QStringLiteral("value"), value}};
}

// Handles an incoming opening SMS and returns true if at least one opening was stored. The sender
// must be a mobile number and the carrier's opening number must be among the recipients.
bool CarrierDesk::receiveSms(const QString& from, const QStringList& recipients, const QString& body)
{
    // The network gives the sender's number in its own form: digits, perhaps the country's 86 first.
    QString number;
    for (QChar c : from)
        if (c.isDigit())
            number.append(c);
    // Once signs and spaces are dropped, a mobile number with the country code has 13 digits and
    // is cut to 11.
    if (number.size() == 13 && number.startsWith(QLatin1String("86")))
        number.remove(0, 2);
    if (!CommandHandler::isMobile(number) || !recipients.contains(kOpeningSmsNumber))
        return false;
    bool acted = false;
    for (int type : {1, 2}) {
        const int route = type == 2 ? m_options.diyRoute : m_options.crbtRoute;
        // The expected text comes from openingRoute(), so what the client was told to send and
        // what is accepted here cannot drift apart. Case and outer spaces do not matter.
        if (route != 5
            || body.trimmed().compare(openingRoute(route, type).value(QStringLiteral("value")).toString(), Qt::CaseInsensitive) != 0)
            continue;
        // The function belongs to the number: each account verified with it.
        for (const QVariantMap& user :
             m_db.rows(QStringLiteral("SELECT uid FROM users WHERE mobile = ? AND istruemobile = 1"), {number})) {
            const qint64 uid = user.value(QStringLiteral("uid")).toLongLong();
            // The lock lasts for one pass of the loop, so no two users' locks are held at once.
            const auto lock = lockUser(uid);
            // The request stands on the left so that it runs for each account, even when an
            // earlier one has succeeded.
            acted = requestOpening(uid, type) || acted;
        }
    }
    return acted;
}

// Notes an opening for settle() to carry out after the delay. Every type but 2 is stored as 1,
// matching the choice of column there. Asking again restarts the wait.
bool CarrierDesk::requestOpening(qint64 uid, int type)
{
    return m_db.exec(QStringLiteral("INSERT OR REPLACE INTO carrier_openings (uid, type, since) VALUES (?, ?, ?)"),
                     {uid, type == 2 ? 2 : 1, nowMs()})
        > 0;
}

// Gives the answer set by the options, or nothing to let openCrbt() go on. A fixed openResult
// comes before any route, and a request for a code is left to the ordinary steps.
std::optional<QJsonObject> CarrierDesk::chosenOpeningAnswer(int type, const QString& phone, const QString& pwd, qint64 uid)
{
    const int route = type == 2 ? m_options.diyRoute : m_options.crbtRoute;
    if (pwd == QLatin1String("-1") || (m_options.openResult == 0 && route == 0))
        return std::nullopt;
    const QString column = type == 2 ? QStringLiteral("isdiy") : QStringLiteral("iscrbt");
    if (m_options.openResult != 0) {
        const int res = m_options.openResult;
        // A fixed result of kResOk also has its effect: with an empty pwd the opening is stored
        // for later, otherwise the service opens at once without checking the pwd. Other results
        // are only reported.
        if (res == kResOk && (pwd.isEmpty() ? !requestOpening(uid, type)
                                            : m_db.exec(QStringLiteral("UPDATE users SET %1 = 1 WHERE uid = ?").arg(column), {uid}) != 1))
            return openingNotStored(QStringLiteral("开通失败，请稍后再试"));
        return ok(QJsonObject{{QStringLiteral("res"), res}, {QStringLiteral("message"), QStringLiteral("运营商答复%1").arg(res)}});
    }
    if (pwd.isEmpty()) {
        // Route 1 is accepted at once; route 4 waits for the user's SMS reply. Both open after the delay.
        if (!requestOpening(uid, type))
            return openingNotStored(QStringLiteral("开通请求发送失败，请稍后再试"));
        return route == 4 ? ok(QJsonObject{{QStringLiteral("res"), kResOpenRequested},
                                           {QStringLiteral("message"), QStringLiteral("处理成功，请等待确认短信")}})
                          : ok(QJsonObject{{QStringLiteral("res"), kResOk}, {QStringLiteral("message"), QStringLiteral("开通请求已受理")}});
    }
    // Only route 2 checks a service password; on other routes the pwd is a code, which openCrbt()
    // checks.
    if (route != 2)
        return std::nullopt;
    // The stand-in carrier's service password is the number's last six digits reversed.
    QString password = phone.right(6);
    std::reverse(password.begin(), password.end());
    if (pwd != password)
        return ok(QJsonObject{{QStringLiteral("res"), 1010}, {QStringLiteral("message"), QStringLiteral("服务密码错误")}});
    // Exactly one row must change, so a uid without a user row is answered as not stored.
    if (m_db.exec(QStringLiteral("UPDATE users SET %1 = 1 WHERE uid = ?").arg(column), {uid}) != 1)
        return openingNotStored(QStringLiteral("开通失败，请稍后再试"));
    return ok(QJsonObject{{QStringLiteral("res"), kResOk}, {QStringLiteral("message"), QStringLiteral("开通成功")}});
}

// Runs once from the constructor and closes both services for all users. Openings still waiting in
// carrier_openings are left alone, so settle() can open those services again.
void CarrierDesk::closeServicesAtStart()
{
    if (m_options.servicesClosed)
        m_db.exec(QStringLiteral("UPDATE users SET iscrbt = 0, isdiy = 0"));
}
