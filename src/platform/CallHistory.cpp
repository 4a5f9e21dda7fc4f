/*
 * Creates the call-history database and appends rows to it. Each operation opens its own
 * connection and reports failure as false, and both take the path from the caller, so they work on
 * any file.
 */
#include "platform/CallHistory.h"

#include "platform/Paths.h"
#include "platform/SqlDatabase.h"

#include <QFileInfo>

namespace plat {

QString CallHistory::path()
{
    return Paths::callHistoryDatabase();
}

bool CallHistory::create(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    const auto db = SqlDatabase::open(path, SqlDatabase::Mode::Create);
    return db
        && db->execScript(QStringLiteral(
            "CREATE TABLE call (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, "
            "duration INTEGER, flags INTEGER, id INTEGER)"));
}

bool CallHistory::addCall(const QString& path, const QString& address, int recordID, const QDateTime& date,
                          int durationSeconds, bool outgoing)
{
    // The date is stored as whole seconds since the epoch; flags is 5 for an outgoing call and 4
    // otherwise.
    const auto db = SqlDatabase::open(path);
    return db
        && db->exec(QStringLiteral("INSERT INTO call (address, date, duration, flags, id) VALUES (?, ?, ?, ?, ?)"),
                    {address, date.toSecsSinceEpoch(), durationSeconds, outgoing ? 5 : 4, recordID});
}

} // namespace plat
