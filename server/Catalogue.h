#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

// The demo catalogue in SQLite: columns, tones, users, ring-back tones,
// activities and works, messages, advertisements, recommendations. Seeded on
// first open. Every statement takes bound parameters. Writes are serialised;
// reads go through a connection of their own, so that none waits behind a
// write that waits for another program's write.
class Catalogue
{
public:
    static constexpr const char* kFileName = "catalogue.sqlite";

    // Whether the file, when there is one, is a database whose pages pass
    // SQLite's quick check; *why says what is wrong. Reads only: a damaged
    // file, and a log a crash left beside it, stay as they were.
    static bool check(const QString& path, QString* why);

    // busyTimeoutMs: how long a write waits for another program's write;
    // logLimitKb: the log is taken in once it holds this much, and cut back
    // to it once no reader holds it.
    Catalogue(const QString& path, int busyTimeoutMs, int logLimitKb);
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
    // How many writes so far had to wait for another program's write.
    int writesThatWaited() const { return m_writesThatWaited; }

private:
    // On the writing connection, m_mutex held.
    bool execLocked(const QString& sql, const QVariantList& binds, QList<QVariantMap>* out);
    static bool run(sqlite3* db, const QString& sql, const QVariantList& binds, QList<QVariantMap>* out, QString* error);
    static int waitForWriter(void* catalogue, int attempt);
    bool createSchema();
    bool fillDemoData();
    void fillDemoRows();

    sqlite3* m_db = nullptr;     // writes, and the reads of the transaction's own thread
    sqlite3* m_reader = nullptr; // every other read
    std::recursive_mutex m_mutex;
    std::mutex m_readMutex;
    QString m_error;
    bool m_inTransaction = false;
    std::atomic<std::thread::id> m_transactionThread;
    const int m_busyTimeoutMs;
    int m_waitedMs = 0; // by the write waiting now
    std::atomic<int> m_writesThatWaited{0};
};
