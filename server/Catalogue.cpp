/*
 * Keeps the server's data in one SQLite file behind a small SQL interface: statements go in with
 * bound values, and rows come back as maps from column name to value. There are two connections,
 * one for writing under m_mutex and a read-only one under m_readMutex, so reads go on while a
 * write or transaction runs. The thread inside a transaction is the exception: its reads use the
 * writing connection. Opening creates missing tables and fills an empty catalogue with demo rows
 * in one transaction. After a failed opening both connections are null, reads come back empty,
 * writes fail and lastError() tells why.
 */
#include "server/Catalogue.h"

#include "server/MessageDesk.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace {

struct ColumnSeed
{
    int objtype; // 1 call ringtone, 2 SMS tone, 3 ring-back tone
    const char* name;
    const char* synopsis;
    int parent = 0; // the column it is a sub-column of
};

// A row's position, counted from 1, becomes its id in the columns table, because the rows are
// inserted in this order into an empty table. The parents given here and the ids in the demo
// recommendations and ads rely on that: "9" there means 热门彩铃, the ninth row. Add new rows at the
// end. Each objtype needs at least two columns, or spreading the tones divides by zero.
const ColumnSeed kColumns[] = {
    {1, "流行金曲", "当下最流行的旋律"},  {1, "经典老歌", "百听不厌的老歌"},
    {1, "影视原声", "影视剧中的动人片段"}, {1, "轻音乐", "舒缓放松的纯音乐"},
    {1, "DJ舞曲", "动感十足的节奏"},      {2, "短信提示音", "清脆简短的提示"},
    {2, "可爱音效", "俏皮可爱的小音效"},  {2, "简约提示", "简单干净的提示音"},
    {3, "热门彩铃", "大家都在用的彩铃"},  {3, "个性彩铃", "与众不同的彩铃"},
    {3, "节日祝福", "节日送上的祝福"},    {3, "背景音乐", "录音时用的背景音乐"},
    {1, "华语流行", "华语新歌", 1},        {1, "欧美流行", "欧美热曲", 1},
    {3, "网络热歌", "网上最火的彩铃", 10},
};

// Tones per setup category; each gets more than three pages of 20.
constexpr int kTonesPerCategory = 120;
// Tones share their audio: one tune per (category, tune number).
constexpr int kTunesPerCategory = 8;

// Each version covers a run of 40 tones in a category: tones 0-39 have the plain name, 40-79 the
// second entry, 80-119 the third.
const char* const kVersions[] = {"", "(钢琴版)", "(DJ版)"};

const char* const kHotTags[] = {"夏日", "林小雨", "星空", "轻音乐", "DJ", "心动", "周一鸣", "晨光",
                                "经典", "彩铃", "月光恋曲", "可爱", "张晓月", "海边", "青春旋律", "祝福"};

const char* const kFirst[] = {"夏日", "星空", "微风", "晨光", "月光", "海边", "雨后", "心动", "远方", "花开",
                              "午后", "青春", "雪夜", "晴天", "故乡"};
const char* const kSecond[] = {"旋律", "恋曲", "小调", "之歌", "序曲", "回忆", "时光", "舞步"};
const char* const kSingers[] = {"林小雨", "陈思远", "王乐天", "张晓月", "刘星辰",
                                "赵清风", "周一鸣", "吴心怡", "郑南山", "孙可可"};

// The push token, as the device reports it, of the demo user with a verified number.
const char* const kVerifiedUserToken = "0d5e7a11 c3b94f28 a6e0d9b7 c5f3a1e2 4b6d8f0a 2c4e6b8d 0f1a3c5e 7b9d1f30";

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// The writing connection comes first because only it may create the file and switch it to the
// write-ahead log; the read-only one needs both done. Each failure leaves m_db null with the
// reason in m_error, so the caller has to look at the outcome after constructing.
Catalogue::Catalogue(const QString& path, int busyTimeoutMs, int logLimitKb)
    : m_busyTimeoutMs(busyTimeoutMs)
{
    // SQLite creates a missing file but not the directories leading to it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed opening usually still hands back a handle, which carries the message and has to
        // be closed; it is null only when there was no memory for it.
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("cannot open %1").arg(path);
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Readers of the catalogue never hold a write up (the log lets them read
    // beside it, and SQLite takes the log in only as far as no reader needs
    // it); a write waits this long for another program's write.
    sqlite3_busy_handler(m_db, &Catalogue::waitForWriter, this);
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    if (sqlite3_open_v2(file.constData(), &m_reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        m_error = QStringLiteral("cannot open %1 for reading").arg(path);
        close();
        return;
    }
    sqlite3_busy_timeout(m_reader, busyTimeoutMs);
    // The log is taken in as it reaches the limit, as far as no reader needs
    // it (SQLite's checkpoints wait for nobody); a log a long reader made
    // grow is cut back to the limit as the next write starts it over.
    const int pageSize = int(count(QStringLiteral("PRAGMA page_size")));
    // This setting counts pages, while journal_size_limit counts bytes. With 4096-byte pages a
    // limit of 1024 KB gives 1024 * 1024 / 4096 = 256 pages. The lower bound of 512, SQLite's
    // smallest page, also keeps a failed page_size query, which counts as 0, from dividing by
    // zero. A result of 0 would switch automatic checkpoints off.
    exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(qint64(logLimitKb) * 1024 / std::max(pageSize, 512)));
    exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(qint64(logLimitKb) * 1024));
    // A catalogue without its tables or its demo data would serve empty
    // lists and failed logins: on a disk too full for them it is not opened.
    if (!createSchema() || (count(QStringLiteral("SELECT COUNT(*) FROM tones")) == 0 && !fillDemoData())) {
        // Both values go into one arg() call, so a "%2" within the path is not taken for the place
        // of the message. close() leaves m_error as it is.
        m_error = QStringLiteral("cannot fill %1: %2").arg(path, m_error);
        close();
    }
}

Catalogue::~Catalogue()
{
    close();
}

// Examines the file over a connection of its own, without a Catalogue. A missing file passes,
// since the constructor creates one. On false, why receives at most the first three findings, so
// it must not be null.
bool Catalogue::check(const QString& path, QString* why)
{
    if (!QFileInfo::exists(path))
        return true;
    // A log a crash left is taken in when the check's connection closes,
    // unless the file is refused: then it stays for whoever mends the file.
    const bool hadLog = QFileInfo::exists(path + QStringLiteral("-wal"));
    sqlite3* db = nullptr;
    QStringList found;
    // Without SQLITE_OPEN_CREATE a file that vanished since the test above is not made anew. Write
    // access is needed for taking the log in at closing.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK) {
            int rc;
            // quick_check answers with the single row "ok", or with one row per problem.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            if (rc != SQLITE_DONE)
                found << QString::fromUtf8(sqlite3_errmsg(db));
        } else {
            found << QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    } else {
        found << (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open"));
    }
    // The whole list is compared, so an "ok" followed by an error while stepping does not pass.
    const bool sound = found == QStringList{QStringLiteral("ok")};
    if (!sound) {
        *why = found.mid(0, 3).join(QStringLiteral("; "));
        if (hadLog && db)
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close(db);
    return sound;
}

// Can run more than once, as after a failed opening and again in the destructor: SQLite ignores
// closing a null handle. Both mutexes are taken together, so no statement is under way on either
// connection, and the null pointers turn later calls into empty reads and failed writes.
void Catalogue::close()
{
    std::scoped_lock lock(m_mutex, m_readMutex);
    // The writing connection goes last: closing, it takes the log in.
    sqlite3_close(m_reader);
    m_reader = nullptr;
    sqlite3_close(m_db);
    m_db = nullptr;
}

// SQLite calls this while a statement on the writing connection meets another connection's lock; 1
// means try again, 0 lets the statement fail as busy. m_waitedMs can be a plain running total
// because that connection is used under m_mutex, one statement at a time. m_writesThatWaited goes
// up once per wait, not per attempt.
int Catalogue::waitForWriter(void* catalogue, int attempt)
{
    auto* self = static_cast<Catalogue*>(catalogue);
    if (attempt == 0) {
        ++self->m_writesThatWaited;
        self->m_waitedMs = 0;
    }
    // Short steps first, as SQLite's own time-out takes them.
    const int step = std::min({1 << std::min(attempt, 7), 100, self->m_busyTimeoutMs - self->m_waitedMs});
    if (step <= 0)
        return 0;
    sqlite3_sleep(step);
    self->m_waitedMs += step;
    return 1;
}

// Holds the last failure on the writing connection or in opening. A later success does not clear
// it, and a failed read on the reading connection is not recorded here.
QString Catalogue::lastError() const
{
    return m_error;
}

// The caller holds m_mutex. Statements on the writing connection go through here once it is open,
// so a closed catalogue and a lost transaction are caught in one place.
bool Catalogue::execLocked(const QString& sql, const QVariantList& binds, QList<QVariantMap>* out)
{
    if (!m_db)
        return false;
    // A full disk can end a transaction midway; what follows must not be
    // kept statement by statement.
    if (m_inTransaction && sqlite3_get_autocommit(m_db)) {
        m_error = QStringLiteral("the transaction was rolled back");
        return false;
    }
    return run(m_db, sql, binds, out, &m_error);
}

// Prepares, binds, steps and finalizes one statement on the given connection; the caller holds
// that connection's mutex. SQLite compiles only the first statement of the text, so several cannot
// be joined with semicolons. Rows are appended to out as they are read, so after a failure midway
// it keeps those read before.
bool Catalogue::run(sqlite3* db, const QString& sql, const QVariantList& binds, QList<QVariantMap>* out, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // SQLite numbers parameters from 1. A parameter with no value in the list stays NULL.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds.at(i);
        const int index = i + 1;
        switch (v.typeId()) {
        // Only an invalid or nullptr variant becomes NULL. A null QString is still of string type
        // and is stored as empty text, which "IS NULL" does not match.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        default: {
            const QByteArray bytes = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since bytes is gone before the
            // statement is stepped.
            sqlite3_bind_text(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!out)
            continue;
        QVariantMap row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // The map is keyed by column name, so two result columns of the same name leave only
            // the later one; joins need aliases.
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row.insert(name, qint64(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_FLOAT: row.insert(name, sqlite3_column_double(stmt, c)); break;
            // Stored as a nullptr variant, which binds as NULL again when the value is passed back
            // in.
            case SQLITE_NULL: row.insert(name, QVariant::fromValue(nullptr)); break;
            default:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                   sqlite3_column_bytes(stmt, c)));
            }
        }
        out->append(row);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// Picks the connection by thread. Inside a transaction the writing connection is used, and
// m_mutex, already held by transaction(), is locked again by the same thread, so it must be
// recursive. Other threads see the last committed state and do not wait for the transaction. A
// failed query gives the rows read so far, usually none, and looks the same as no match.
QList<QVariantMap> Catalogue::rows(const QString& sql, const QVariantList& binds)
{
    QList<QVariantMap> out;
    // A transaction reads what it wrote so far where it wrote it.
    if (m_transactionThread == std::this_thread::get_id()) {
        std::lock_guard lock(m_mutex);
        execLocked(sql, binds, &out);
        return out;
    }
    std::lock_guard lock(m_readMutex);
    QString error;
    if (m_reader)
        run(m_reader, sql, binds, &out, &error);
    return out;
}

// An empty map means no match or a failed query. The whole result is read before the first row is
// taken, so a query that can match many rows should have a LIMIT.
QVariantMap Catalogue::row(const QString& sql, const QVariantList& binds)
{
    const QList<QVariantMap> all = rows(sql, binds);
    return all.isEmpty() ? QVariantMap() : all.first();
}

// Meant for queries of one column: the map is sorted by name, so with several the alphabetically
// first would be taken. No row, a NULL and a failed query all give 0.
qint64 Catalogue::count(const QString& sql, const QVariantList& binds)
{
    const QVariantMap first = row(sql, binds);
    return first.isEmpty() ? 0 : first.first().toLongLong();
}

qint64 Catalogue::exec(const QString& sql, const QVariantList& binds)
{
    std::lock_guard lock(m_mutex);
    if (!execLocked(sql, binds, nullptr))
        return -1;
    // Read under the same lock as the insert, so another thread's insert cannot come between. An
    // INSERT OR IGNORE that stores nothing still gives the id of an earlier one.
    if (sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive))
        return sqlite3_last_insert_rowid(m_db);
    return sqlite3_changes(m_db);
}

// Runs work with the write lock held, and commits only if it returns true. A failed exec() inside
// does not by itself undo the rest, so work must notice it and return false. IMMEDIATE takes the
// lock at the start, so waiting for another writer happens before work has done anything. A nested
// call fails at its BEGIN and leaves the outer transaction open.
bool Catalogue::transaction(const std::function<bool()>& work)
{
    std::lock_guard lock(m_mutex);
    if (!execLocked(QStringLiteral("BEGIN IMMEDIATE"), {}, nullptr))
        return false;
    // Set only after BEGIN: before it the connection is in autocommit mode, which execLocked()
    // would take for a transaction already lost.
    m_inTransaction = true;
    m_transactionThread = std::this_thread::get_id();
    const bool done = work() && execLocked(QStringLiteral("COMMIT"), {}, nullptr);
    // A default id matches no running thread, so this thread's reads go back to the reading
    // connection.
    m_transactionThread = std::thread::id();
    m_inTransaction = false;
    if (done)
        return true;
    // A full disk may have ended the transaction already.
    if (m_db && !sqlite3_get_autocommit(m_db))
        execLocked(QStringLiteral("ROLLBACK"), {}, nullptr);
    return false;
}

// Runs at each opening. An existing table is left as it is, so a column added to a statement here
// does not reach files made earlier. The statements commit one by one, and a run that stopped
// midway is completed at the next opening.
bool Catalogue::createSchema()
{
    static const char* const kSchema[] = {
        "CREATE TABLE IF NOT EXISTS columns (id INTEGER PRIMARY KEY, objtype INTEGER NOT NULL, name TEXT NOT NULL,"
        " synopsis TEXT, sort INTEGER, parent_id INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS tones (id INTEGER PRIMARY KEY, column_id INTEGER NOT NULL, objtype INTEGER NOT NULL,"
        " name TEXT NOT NULL, singer TEXT, synopsis TEXT, seconds INTEGER NOT NULL, addtime INTEGER, downloads INTEGER,"
        " listens INTEGER, hot INTEGER, isnew INTEGER, rank INTEGER, tune INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS users (uid INTEGER PRIMARY KEY, token TEXT, usercode TEXT, username TEXT,"
        " password_hash TEXT, salt TEXT, nickname TEXT, mobile TEXT, email TEXT, picpath TEXT,"
        " istruemobile INTEGER DEFAULT 0, iscrbt INTEGER DEFAULT 0, isdiy INTEGER DEFAULT 0,"
        " isblacklist INTEGER DEFAULT 0, type INTEGER DEFAULT 1, created INTEGER, lastlogin INTEGER)",
        "CREATE TABLE IF NOT EXISTS codes (mobile TEXT PRIMARY KEY, code TEXT NOT NULL, expires INTEGER NOT NULL,"
        " tries INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE IF NOT EXISTS code_sends (mobile TEXT NOT NULL, time INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS user_crbt (id INTEGER PRIMARY KEY, uid INTEGER NOT NULL, ringid INTEGER NOT NULL,"
        " name TEXT, singer TEXT, caller TEXT DEFAULT '', callername TEXT DEFAULT '', diystate INTEGER DEFAULT 2,"
        " isdiy INTEGER DEFAULT 0, sourcetype INTEGER DEFAULT 2, sourceid TEXT DEFAULT '', url TEXT, seconds INTEGER,"
        " addtime INTEGER, UNIQUE(uid, ringid))",
        "CREATE TABLE IF NOT EXISTS activities (actid INTEGER PRIMARY KEY, name TEXT, status INTEGER, type INTEGER,"
        " url TEXT, btype INTEGER, contype INTEGER, content TEXT)",
        "CREATE TABLE IF NOT EXISTS works (workid INTEGER PRIMARY KEY, playid INTEGER, name TEXT, phone TEXT, uid INTEGER,"
        " setnum INTEGER DEFAULT 0, actid INTEGER, status INTEGER, updatetime INTEGER, url TEXT)",
        "CREATE TABLE IF NOT EXISTS messages (objid INTEGER PRIMARY KEY, title TEXT, content TEXT, time INTEGER,"
        " address TEXT, type INTEGER, btype INTEGER)",
        "CREATE TABLE IF NOT EXISTS ads (adid INTEGER PRIMARY KEY, adtype INTEGER, adlinktype INTEGER, adlink TEXT,"
        " adltype INTEGER)",
        "CREATE TABLE IF NOT EXISTS recommends (id INTEGER PRIMARY KEY, position INTEGER, type INTEGER, name TEXT,"
        " text TEXT, url TEXT, urltype INTEGER)",
        "CREATE TABLE IF NOT EXISTS page_texts (code TEXT PRIMARY KEY, content TEXT)",
        "CREATE TABLE IF NOT EXISTS uploads (id INTEGER PRIMARY KEY, name TEXT, original TEXT, size INTEGER, uid INTEGER,"
        " time INTEGER)",
        "CREATE INDEX IF NOT EXISTS uploads_by_name ON uploads (name)",
        "CREATE TABLE IF NOT EXISTS feedback (id INTEGER PRIMARY KEY, uid INTEGER, content TEXT, ver TEXT, time INTEGER)",
        "CREATE TABLE IF NOT EXISTS spreads (id INTEGER PRIMARY KEY, uid INTEGER, phone TEXT, time INTEGER)",
        "CREATE TABLE IF NOT EXISTS inbox (uid INTEGER NOT NULL, objid INTEGER NOT NULL, delivered INTEGER NOT NULL,"
        " PRIMARY KEY (uid, objid))",
    };
    for (const char* sql : kSchema) {
        // Only a negative result is a failure, as the count after a CREATE has no meaning.
        if (exec(QString::fromUtf8(sql)) < 0)
            return false;
    }
    return true;
}

bool Catalogue::fillDemoData()
{
    // All of it or none: a catalogue filled halfway would never be filled again.
    m_error.clear();
    // fillDemoRows() ignores what its inserts return. Since a success never clears m_error, an
    // error text left at the end shows that one of them failed, and the transaction is rolled
    // back; that is why it is emptied first.
    return transaction([this] { fillDemoRows(); return m_error.isEmpty(); });
}

// Expects empty tables and an open transaction.
void Catalogue::fillDemoRows()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int sort = 0;
    for (const ColumnSeed& c : kColumns)
        exec(QStringLiteral("INSERT INTO columns (objtype, name, synopsis, sort, parent_id) VALUES (?, ?, ?, ?, ?)"),
             {c.objtype, text(c.name), text(c.synopsis), ++sort, c.parent});

    for (int objtype = 1; objtype <= 3; ++objtype) {
        QList<int> columns;
        for (int c = 0; c < int(std::size(kColumns)); ++c)
            if (kColumns[c].objtype == objtype)
                columns << c + 1;
        // With the SMS columns 6, 7 and 8, even k go to 6, k = 1 to 7, k = 3 to 8, k = 5 to 7
        // again: 60 tones in the first column and 30 in each of the others.
        for (int k = 0; k < kTonesPerCategory; ++k) {
            // Runs on across the categories, giving tone ids 1000-1119, 1120-1239 and 1240-1359.
            const int i = (objtype - 1) * kTonesPerCategory + k;
            // Half of a category's tones fill its first column, so that a
            // column also has several pages.
            const int column = k % 2 == 0 ? columns.first() : columns.at(1 + (k / 2) % (columns.size() - 1));
            // Names do not repeat within a category: tones sharing a first part are 15 apart, and
            // within a run of 40 their second parts differ. Tone 0 is 夏日旋律, tone 15 is 夏日小调, as
            // (105 + 1) % 8 = 2.
            const QString name = text(kFirst[k % std::size(kFirst)])
                + text(kSecond[(k * 7 + k / 15) % std::size(kSecond)]) + text(kVersions[k / 40 % std::size(kVersions)]);
            const QString singer = text(kSingers[(i * 3 + k / 10) % std::size(kSingers)]);
            // Gives tunes 1-8, 9-16 and 17-24 to the three categories. The length below depends on
            // the tune alone: SMS tune 9 lasts 6 + 9 % 5 = 10 seconds.
            const int tune = (objtype - 1) * kTunesPerCategory + k % kTunesPerCategory + 1;
            // SMS tones are short; the others 20-40 s. A tune has one length.
            const int seconds = objtype == 2 ? 6 + tune % 5 : 20 + (tune * 7) % 21;
            // Later tones are an hour older each, and the first ten count as new. The factor 11
            // shares no divisor with 360, the number of tones, so each gets a rank of its own;
            // another kTonesPerCategory needs another modulus.
            exec(QStringLiteral("INSERT INTO tones (id, column_id, objtype, name, singer, synopsis, seconds, addtime,"
                                " downloads, listens, hot, isnew, rank, tune)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {1000 + i, column, objtype, name, singer, QStringLiteral("%1演唱的《%2》").arg(singer, name), seconds,
                  now - qint64(k) * 3600 - objtype, (i * 37) % 500 + 20, (i * 53) % 900 + 50, (i * 13) % 60,
                  k < 10 ? 1 : 0, (i * 11) % 360, tune});
        }
    }

    for (const char* tag : kHotTags)
        exec(QStringLiteral("INSERT INTO recommends (position, type, name, text, url, urltype) VALUES (2, 0, ?, '', '', 0)"),
             {text(tag)});

    // For the rows of type 2 the url is the id of the column they name, as text, so it has to
    // follow the order of kColumns. The null urls are stored as empty text.
    const struct { int position; int type; const char* name; const char* text; QString url; } kRecommends[] = {
        {4, 2, "流行金曲", "最新最热的来电铃声", QStringLiteral("1"), },
        {4, 2, "影视原声", "荧屏经典旋律", QStringLiteral("3")},
        {4, 1, "铃声小贴士", "如何设置专属来电铃声", QStringLiteral("/web/tips.html")},
        {5, 0, "夏日", "", QString()}, {5, 0, "林小雨", "", QString()}, {5, 0, "轻音乐", "", QString()},
        {7, 2, "短信提示音", "清脆的短信提示", QStringLiteral("6")},
        {8, 0, "可爱", "", QString()}, {8, 0, "提示", "", QString()},
        {10, 2, "热门彩铃", "大家都在用", QStringLiteral("9")},
        {10, 2, "节日祝福", "节日彩铃", QStringLiteral("11")},
        {11, 0, "祝福", "", QString()}, {11, 0, "陈思远", "", QString()},
    };
    for (const auto& r : kRecommends)
        exec(QStringLiteral("INSERT INTO recommends (position, type, name, text, url, urltype) VALUES (?, ?, ?, ?, ?, ?)"),
             {r.position, r.type, text(r.name), text(r.text), r.url, 0});

    // The placeholders are filled row by row; only the first two activities take a content after
    // their name.
    exec(QStringLiteral("INSERT INTO activities (actid, name, status, type, url, btype, contype, content) VALUES"
                        " (1, ?, 1, 1, NULL, 0, 1, ?), (2, ?, 2, 1, NULL, 0, 1, ?), (3, ?, 1, 2, '/web/activity.html', 0, 2, '/web/activity.html'),"
                        " (4, ?, 1, 3, '3|1', 0, 5, '3|1'), (5, ?, 3, 1, NULL, 0, 3, '/web/spring.html'),"
                        " (6, ?, 1, 2, '/web/guide.html', 1, 4, '/web/guide.html')"),
         {QStringLiteral("我的铃声我做主"), QStringLiteral("<html><body><h3>活动规则</h3><p>录制你的原创铃声，上传参赛。</p></body></html>"),
          QStringLiteral("新年祝福彩铃大赛"), QStringLiteral("<html><body><h3>活动已结束</h3><p>感谢参与。</p></body></html>"),
          QStringLiteral("铃声达人招募"), QStringLiteral("彩铃专区签到"), QStringLiteral("春季铃声征集"),
          QStringLiteral("铃声下载指南")});
    // Four of these six go to activity 1, and the 41 of the next loop make up its 45. The playid
    // values, 1000 to 1025 in steps of 5, are call ringtones inserted above.
    for (int i = 0; i < 6; ++i)
        exec(QStringLiteral("INSERT INTO works (playid, name, phone, uid, setnum, actid, status, updatetime, url)"
                            " VALUES (?, ?, ?, 0, ?, ?, 2, ?, NULL)"),
             {1000 + i * 5, QStringLiteral("参赛作品%1").arg(i + 1), QStringLiteral("1380013%1").arg(1000 + i), i * 3 + 1,
              i < 4 ? 1 : 2, now - i * 3600});
    // Activity 1 has 45 works in all: three pages of 20.
    for (int i = 6; i < 47; ++i)
        exec(QStringLiteral("INSERT INTO works (playid, name, phone, uid, setnum, actid, status, updatetime, url)"
                            " VALUES (?, ?, ?, 0, ?, 1, 2, ?, NULL)"),
             {1000 + (i % 6) * 5, QStringLiteral("参赛作品%1").arg(i + 1), QStringLiteral("1390013%1").arg(1000 + i),
              (i * 7) % 40, now - i * 3600});

    // Called within the transaction and on its thread, so what it writes through this catalogue's
    // exec() is kept or undone with the rest.
    MessageDesk::fillDemo(*this, now);

    // The numbers before the bar are column ids from kColumns, each followed by that column's
    // name.
    exec(QStringLiteral("INSERT INTO ads (adid, adtype, adlinktype, adlink, adltype) VALUES"
                        " (1, 1, 1, '/web/promo.html', 0), (2, 2, 2, ?, 0), (3, 3, 0, ?, 0)"),
         {QStringLiteral("9|热门彩铃"), QStringLiteral("12|背景音乐")});

    // A user who bound and verified a mobile number and opened the ring-back
    // tone and DIY functions; a device whose push token is this one signs in
    // as that user.
    exec(QStringLiteral("INSERT INTO users (token, usercode, nickname, mobile, istruemobile, iscrbt, isdiy, created)"
                        " VALUES (?, '', ?, ?, 1, 1, 1, ?)"),
         {QString::fromLatin1(kVerifiedUserToken), QStringLiteral("彩铃用户"), QStringLiteral("13900001234"), now});

    exec(QStringLiteral("INSERT INTO page_texts (code, content) VALUES ('00100', ?), ('00300', ?)"),
         {QStringLiteral("需要验证您的手机号码%@$phone%@$，以便在%@$appname%@$中进行下一步设置。"),
          QStringLiteral("%@$appname%@$为您提供海量铃声。")});
}
