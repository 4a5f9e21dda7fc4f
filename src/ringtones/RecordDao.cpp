/*
 * Reads and writes the tone rows of the multi-value table, one statement per call, over the
 * connection BaseDao opened. The table name is put into the text because SQL cannot bind it; the
 * values are bound in the order of the question marks. A caller that sets a tone asks
 * isExists_identifier first and then updates or inserts.
 */
#include "ringtones/RecordDao.h"

#include "core/Global.h"
#include "platform/Paths.h"

RecordDao::RecordDao()
    : RecordDao(plat::Paths::addressBookDatabase())
{
}

RecordDao::RecordDao(const QString& path)
    : BaseDao(path)
{
}

bool RecordDao::select(int recordID, int identifier, QList<QVariantMap>* rows)
{
    // The literal 16 here and in the statements below has to stay equal to kToneProperty, which
    // the insert binds.
    return db
        && db->exec(SQL_inTable(QStringLiteral("SELECT * FROM %@ WHERE record_id = ? AND identifier = ? AND property = 16 "),
                                kMultiValueTable),
                    {recordID, identifier}, rows);
}

QString RecordDao::getRingName_identifier(int recordID, int identifier)
{
    QList<QVariantMap> rows;
    // A failed read and a missing row both give the null string.
    if (!select(recordID, identifier, &rows) || rows.isEmpty())
        return {};
    return rows.first().value(QStringLiteral("value")).toString();
}

bool RecordDao::isExists_identifier(int recordID, int identifier)
{
    QList<QVariantMap> rows;
    // False also when the read itself fails, so a caller then goes on to insert.
    return select(recordID, identifier, &rows) && !rows.isEmpty();
}

bool RecordDao::insertData_value_identifier(int recordID, const QString& value, int identifier)
{
    if (!db)
        return false;
    // From system version 7 on, the row also carries a guid. The column list, the question marks
    // and the bound values must be changed together.
    if (Global::getSystemVersionFirstNumber() >= 7)
        return db->exec(SQL_inTable(QStringLiteral("INSERT INTO %@ (record_id,property,identifier, label, value, guid) "
                                                   "VALUES (?,?,?,?,?,?)"),
                                    kMultiValueTable),
                        {recordID, kToneProperty, identifier, 1, value, Global::GetUUID()});
    return db->exec(
        SQL_inTable(QStringLiteral("INSERT INTO %@ (record_id,property,identifier, label,value) VALUES (?,?,?,?,?)"),
                    kMultiValueTable),
        {recordID, kToneProperty, identifier, 1, value});
}

bool RecordDao::updateData_value_identifier(int recordID, const QString& value, int identifier)
{
    // An UPDATE that matches no row is not an error in SQL, so its success does not prove that a
    // row existed.
    return db
        && db->exec(SQL_inTable(QStringLiteral("UPDATE %@ SET value=? WHERE record_id = ? AND identifier = ? AND property = 16"),
                                kMultiValueTable),
                    {value, recordID, identifier});
}

bool RecordDao::deleteData_identifier(int recordID, int identifier)
{
    return db
        && db->exec(SQL_inTable(QStringLiteral("DELETE FROM %@ WHERE record_id = ? AND identifier = ? AND property = 16"),
                                kMultiValueTable),
                    {recordID, identifier});
}

bool RecordDao::deleteDataWithGUID(const QString& guid)
{
    // Only this program's tone rows, by their exact value: a pattern match
    // would also hit other rows that happen to contain the text.
    return db
        && db->exec(SQL_inTable(QStringLiteral("DELETE FROM %@ WHERE property = ? AND identifier IN (?, ?) AND value = ?"),
                                kMultiValueTable),
                    {kToneProperty, kCallToneIdentifier, kSmsToneIdentifier, QStringLiteral("itunes:") + guid});
}
