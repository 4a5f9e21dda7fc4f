/*
 * Opens the connection once, at construction, and fills table names into statement texts.
 */
#include "ringtones/BaseDao.h"

BaseDao::BaseDao(const QString& path)
    : db(DB::getDatabase(path))
{
}

QString BaseDao::SQL_inTable(const QString& format, const QString& table)
{
    return QString(format).replace(QStringLiteral("%@"), table);
}
