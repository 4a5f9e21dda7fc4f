#pragma once

#include "platform/SqlDatabase.h"

#include <QString>
#include <memory>

using DatabasePtr = std::shared_ptr<plat::SqlDatabase>;

// Opens the phone's SQLite databases.
class DB
{
public:
    DB() = delete;
    // An open connection with cached statements; null when no file exists at
    // path or it cannot be opened as a database.
    static DatabasePtr getDatabase(const QString& path);
};
