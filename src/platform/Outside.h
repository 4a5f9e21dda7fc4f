#pragma once

#include <QString>
#include <QVariantList>

namespace plat {

// What the program asks of the world outside it. Nothing is run: each request
// is recorded as a JSON line in home()/outside.jsonl, which tests read.
class Outside
{
public:
    // Opening an address in another application. Only http, https, tel,
    // telprompt, sms, mailto and the package store's scheme are allowed; a
    // telephone address keeps its digits only. False when refused.
    static bool openUrl(const QString& address);
    // Restarting the home screen so a new tone takes effect.
    static void requestHomeScreenRestart();
    static void setApplicationIconBadgeNumber(int number);
    static int applicationIconBadgeNumber();

    static QString recordFile();
    // Every record so far, oldest first, each a QVariantMap with "kind".
    static QVariantList records();
    // Appends one record (other outside services reuse this).
    static void record(const QString& kind, const QVariantMap& details);
};

} // namespace plat
