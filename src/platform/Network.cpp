#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>

namespace plat {

namespace {

QThreadStorage<QNetworkAccessManager*> managers;

} // namespace

QNetworkAccessManager* Network::manager()
{
    // A worker's manager is deleted with its thread. The main thread's goes
    // as the application object ends: its own network thread must not
    // outlive that object, or an event still under way reaches no application.
    if (!managers.hasLocalData()) {
        managers.setLocalData(new QNetworkAccessManager);
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            qAddPostRoutine([] { managers.setLocalData(nullptr); });
    }
    return managers.localData();
}

void Network::drop(QPointer<QNetworkReply>& reply, const QObject* receiver)
{
    QNetworkReply* con = reply;
    reply = nullptr;
    if (!con)
        return;
    con->disconnect(receiver);
    // A reply that already failed is ending by itself: aborting it would
    // report a second error, which Qt refuses with a warning.
    if (con->isRunning() && con->error() == QNetworkReply::NoError)
        con->abort();
    con->deleteLater();
}

} // namespace plat
