#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <mutex>

struct sqlite3;

// The demo catalogue in SQLite: columns, tones, users, ring-back tones,
// activities and works, messages, advertisements, recommendations. Seeded on
// first open. Every statement takes bound parameters; calls are serialised.
class Catalogue
{
public:
    static constexpr const char* kFileName = "catalogue.sqlite";

    // Whether the file, when there is one, is a database whose pages pass
    // SQLite's quick check; *why says what is wrong. Reads only: a damaged
    // file, and a log a crash left beside it, stay as they were.
    static bool check(const QString& path, QString* why);

    // busyTimeoutMs: how long a write waits for another program's write.
    Catalogue(const QString& path, int busyTimeoutMs);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString lastError() const;

    // Rows as column name -> value (integers as qint64, texts as QString, NULL as null).
    QList<QVariantMap> rows(const QString& sql, const QVariantList& binds = {});
    QVariantMap row(const QString& sql, const QVariantList& binds = {});
    qint64 count(const QString& sql, const QVariantList& binds = {});
    // Runs a change; the new row's id for an insert, else the number of changed rows; -1 on failure.
    qint64 exec(const QString& sql, const QVariantList& binds = {});
    // Runs work, whose statements go through this catalogue, as one
    // transaction that no other caller's statement joins: its changes are
    // kept when it returns true and they were committed, else none of them.
    // Not nested.
    bool transaction(const std::function<bool()>& work);
    // Closes the database for good, its log taken in; later calls fail.
    void close();

private:
    bool execLocked(const QString& sql, const QVariantList& binds, QList<QVariantMap>* out);
    bool createSchema();
    bool fillDemoData();
    void fillDemoRows();

    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    QString m_error;
    bool m_inTransaction = false;
};
