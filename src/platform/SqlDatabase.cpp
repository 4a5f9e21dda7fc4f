/*
 * Opens one SQLite file, runs prepared statements on it and turns result rows into maps. exec()
 * takes its statement from a cache keyed by the exact SQL text, binds the values, steps to the end
 * and resets it for the next run. open() and dataVersion() go through exec(), while scripts and
 * the frame of a transaction use sqlite3_exec. They share m_error, so a message lasts only until
 * the next call that writes it.
 */
#include "platform/SqlDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace plat {

namespace {

// Another handle may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

std::shared_ptr<SqlDatabase> SqlDatabase::open(const QString& path, Mode mode, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::shared_ptr<SqlDatabase>();
    };
    if (mode != Mode::Create && !QFileInfo(path).isFile())
        return fail(QStringLiteral("no database at %1").arg(path));
    if (mode == Mode::Create && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of %1").arg(path));
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use this
    // object at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails. The handle holds the message, so
        // the text is copied before the close, which is still needed to free it.
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return fail(why);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // From here the destructor closes the handle, also when the first read below fails.
    std::shared_ptr<SqlDatabase> database(new SqlDatabase(db, path));
    // Opening never reads the file; a first read shows whether it is a database.
    if (!database->exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return fail(database->lastError());
    return database;
}

SqlDatabase::SqlDatabase(sqlite3* db, const QString& path)
    : m_db(db)
    , m_path(path)
{
}

SqlDatabase::~SqlDatabase()
{
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

sqlite3_stmt* SqlDatabase::statement(const QString& sql)
{
    if (sqlite3_stmt* cached = m_statements.value(sql)) {
        sqlite3_reset(cached);
        // A reset keeps the bound values, so those of the last run are cleared separately.
        sqlite3_clear_bindings(cached);
        return cached;
    }
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(s);
        return nullptr;
    }
    m_statements.insert(sql, s);
    return s;
}

bool SqlDatabase::exec(const QString& sql, const QVariantList& values, QList<QVariantMap>* rows)
{
    m_error.clear();
    sqlite3_stmt* s = statement(sql);
    if (!s)
        return false;
    // Checked up front, since SQLite reads an unbound parameter as NULL and would run the
    // statement without an error.
    if (sqlite3_bind_parameter_count(s) != values.size()) {
        m_error = QStringLiteral("statement takes %1 values, %2 given").arg(sqlite3_bind_parameter_count(s)).arg(values.size());
        return false;
    }
    // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        int rc;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(s, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(s, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy; bytes is gone at the end of this
            // block, before the statement is stepped.
            rc = sqlite3_bind_blob64(s, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // A type without a case of its own, such as QString, is bound as its text.
        default:
            if (v.isNull()) {
                rc = sqlite3_bind_null(s, i + 1);
            } else {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(s, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
        }
        if (rc != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (!rows)
            continue;
        QVariantMap row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                row.insert(name, qint64(sqlite3_column_int64(s, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(s, c));
                break;
            case SQLITE_TEXT:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                   sqlite3_column_bytes(s, c)));
                break;
            case SQLITE_BLOB:
                row.insert(name, QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)),
                                            sqlite3_column_bytes(s, c)));
                break;
            default:
                // A NULL column stays in the row as an invalid value, so its name can still be
                // found.
                row.insert(name, QVariant());
            }
        }
        rows->append(row);
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // Ends the run even after an error; a statement left unfinished could keep its lock on the
    // file.
    sqlite3_reset(s);
    return ok;
}

bool SqlDatabase::execScript(const QString& sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    m_error = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

bool SqlDatabase::transaction(const std::function<bool()>& body)
{
    // IMMEDIATE takes the write lock now, so any wait for another writer comes before body runs.
    // SQLite does not nest BEGIN: an inner call fails here and leaves the outer transaction open.
    if (!execScript(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    if (body() && execScript(QStringLiteral("COMMIT")))
        return true;
    // The ROLLBACK overwrites m_error, so the reason is kept and put back. A failed COMMIT comes
    // here too, as it can leave the transaction open.
    const QString why = m_error;
    execScript(QStringLiteral("ROLLBACK"));
    m_error = why;
    return false;
}

qint64 SqlDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 SqlDatabase::dataVersion()
{
    // The number means something only beside an earlier one from this same connection, whose own
    // commits leave it unchanged; -1 means the query failed.
    QList<QVariantMap> rows;
    if (!exec(QStringLiteral("PRAGMA data_version"), {}, &rows) || rows.isEmpty())
        return -1;
    return rows.first().value(QStringLiteral("data_version")).toLongLong();
}

} // namespace plat
