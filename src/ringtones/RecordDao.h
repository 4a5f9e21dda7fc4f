#pragma once

#include "ringtones/BaseDao.h"

// The contacts' own call ringtone (identifier -1) and SMS tone (-2) rows of
// the address-book database (property 16). Without a database every read
// finds no row and every write answers false.
class RecordDao : public BaseDao
{
public:
    static constexpr int kToneProperty = 16;
    static constexpr int kCallToneIdentifier = -1;
    static constexpr int kSmsToneIdentifier = -2;

    // The address book of the device root.
    RecordDao();
    explicit RecordDao(const QString& path);

    // The first matching row's value; null when there is none.
    QString getRingName_identifier(int recordID, int identifier);
    bool isExists_identifier(int recordID, int identifier);
    bool insertData_value_identifier(int recordID, const QString& value, int identifier);
    bool updateData_value_identifier(int recordID, const QString& value, int identifier);
    bool deleteData_identifier(int recordID, int identifier);
    // Deletes the tone rows of every contact whose value is "itunes:" + guid.
    bool deleteDataWithGUID(const QString& guid);

private:
    bool select(int recordID, int identifier, QList<QVariantMap>* rows);
};
