#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadStorage>

namespace plat {

QNetworkAccessManager* Network::manager()
{
    // Deleted with its thread.
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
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
