#pragma once

#include "ringtones/DB.h"

#include <QString>

// One connection to the phone's address-book database, open for the life of
// the object.
class BaseDao
{
public:
    static inline const QString kMultiValueTable = QStringLiteral("ABMultiValue");

    explicit BaseDao(const QString& path);
    virtual ~BaseDao() = default;

    // The statement format with "%@" replaced by the table name.
    static QString SQL_inTable(const QString& format, const QString& table);

    bool isOpen() const { return bool(db); }

protected:
    DatabasePtr db;
};
