#pragma once

#include "ringtones/DB.h"

#include <QStringList>

// Reads the phone's call history; its own connection, for any thread.
class CallHistoryDao
{
public:
    CallHistoryDao();
    explicit CallHistoryDao(const QString& path);

    // The address-book record ids that occur in the calls, as decimal texts,
    // once each; empty without the database.
    QStringList recordIDs();

private:
    DatabasePtr db;
};
