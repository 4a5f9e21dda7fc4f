#pragma once

#include <QObject>

class QSocketNotifier;

namespace plat {

// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, kill, Ctrl+C) as one
// event of the main loop, so that the program ends its own way. The handler
// only writes to an eventfd the loop watches. Only the first signal counts:
// later ones are ignored while the program ends.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    static QuitSignals* instance();

    // Installs the handlers (once). Main thread, with the application object
    // made; false when the process cannot watch for them.
    bool watch();

signals:
    void quitRequested();

private:
    QuitSignals() = default;
    void take();

    QSocketNotifier* m_notifier = nullptr;
    bool m_taken = false;
};

} // namespace plat
