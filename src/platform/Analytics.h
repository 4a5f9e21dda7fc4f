#pragma once

#include "platform/MainThread.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace plat {

// The analytics tracker: page views, events and custom variables, kept as JSON
// lines in home()/analytics.jsonl. Hits wait in memory and are written every
// dispatch period, or at once by flush(). Secrets never reach the file: the
// settings' keys are masked and addresses lose their query. Thread-safe.
class Analytics : public QObject
{
    Q_OBJECT
public:
    static Analytics* instance();
    static QString filePath();

    // period in seconds; 0 or less writes each hit at once.
    void startTrackerWithAccountID_dispatchPeriod(const QString& account, int period);
    void trackPageview(const QString& page);
    void trackEvent(const QString& category, const QString& action, const QString& label, int value);
    void setCustomVariable(int index, const QString& name, const QString& value);
    void setReferrer(const QString& referrer);
    // Writes the waiting hits now, on the calling thread.
    bool flush();
    // The hits written so far (tests).
    static QVariantList records();
    // As before the first start: no dispatch period, nothing waiting (tests,
    // on the main thread, when a test gives the program a new home).
    void resetForTesting();

private:
    Analytics();
    void add(QVariantMap hit);

    DelayedCall m_dispatch;
    QString m_account;
    int m_period = 0;
};

} // namespace plat
