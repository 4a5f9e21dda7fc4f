/*
 * Reads the distinct positive record ids of the call table over a connection opened at
 * construction.
 */
#include "ringtones/CallHistoryDao.h"

#include "ringtones/BaseDao.h"

#include "platform/CallHistory.h"

CallHistoryDao::CallHistoryDao()
    : CallHistoryDao(plat::CallHistory::path())
{
}

CallHistoryDao::CallHistoryDao(const QString& path)
    : db(DB::getDatabase(path))
{
}

QStringList CallHistoryDao::recordIDs()
{
    QList<QVariantMap> rows;
    // A missing database and a failed statement both give an empty list, just as a history without
    // calls does.
    if (!db
        || !db->exec(BaseDao::SQL_inTable(QStringLiteral("SELECT id FROM %@ where id > 0 group by (id)"),
                                          QStringLiteral("call")),
                     {}, &rows))
        return {};
    QStringList ids;
    for (const QVariantMap& row : std::as_const(rows))
        ids.append(QString::number(row.value(QStringLiteral("id")).toInt()));
    return ids;
}
