#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace plat {

// One SQLite connection with a statement cache. Values are always bound as
// parameters (integers, texts, bytes, null), never pasted into statements.
// A connection belongs to the thread that uses it.
class SqlDatabase
{
public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    // Null when the file is missing (unless Create), cannot be opened, or is
    // no database; *error then says why.
    static std::shared_ptr<SqlDatabase> open(const QString& path, Mode mode = Mode::ReadWrite,
                                             QString* error = nullptr);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Runs one statement; rows (column name to value) go to *rows. False on
    // any error, with lastError() set.
    bool exec(const QString& sql, const QVariantList& values = {}, QList<QVariantMap>* rows = nullptr);
    // Runs several statements without parameters (a schema).
    bool execScript(const QString& sql);
    // body inside BEGIN IMMEDIATE .. COMMIT; rolled back when it answers false.
    bool transaction(const std::function<bool()>& body);
    qint64 lastInsertRowId() const;
    QString lastError() const { return m_error; }
    // Changes whenever another connection commits to the file.
    qint64 dataVersion();
    QString path() const { return m_path; }

private:
    SqlDatabase(sqlite3* db, const QString& path);
    sqlite3_stmt* statement(const QString& sql);

    sqlite3* m_db;
    QString m_path;
    QString m_error;
    QHash<QString, sqlite3_stmt*> m_statements;
};

} // namespace plat
