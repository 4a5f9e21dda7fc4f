#pragma once

#include <QDateTime>
#include <QString>

namespace plat {

// The phone's call-history database ("call_history.db" in the device root):
// table "call" with the number, time, length, flags and the address-book
// record id of the other party ("id", 0 or less when none).
class CallHistory
{
public:
    static QString path(); // Paths::callHistoryDatabase()

    // Makes an empty call history at path; false when one is already there
    // or it cannot be made.
    static bool create(const QString& path);
    // Adds one call; false when the database is missing or the write fails.
    static bool addCall(const QString& path, const QString& address, int recordID, const QDateTime& date,
                        int durationSeconds, bool outgoing);
};

} // namespace plat
