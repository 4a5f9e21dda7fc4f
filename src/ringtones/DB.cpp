/*
 * Opens the file for reading and writing and logs the reason when that fails.
 */
#include "ringtones/DB.h"

#include <QDebug>

DatabasePtr DB::getDatabase(const QString& path)
{
    QString error;
    DatabasePtr db = plat::SqlDatabase::open(path, plat::SqlDatabase::Mode::ReadWrite, &error);
    if (!db)
        qWarning() << "database not opened:" << error;
    return db;
}
