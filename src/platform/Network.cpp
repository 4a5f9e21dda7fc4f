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

void Network::abort(QNetworkReply* reply)
{
    if (!reply || !reply->isRunning() || reply->error() != QNetworkReply::NoError)
        return;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
        return;
    reply->abort();
    // The network thread may have queued the transfer's own end (its error
    // among it) before it learns of the abort: delivered now, it would be a
    // second error. The reply has ended; nothing queued for it still counts.
    QCoreApplication::removePostedEvents(reply, QEvent::MetaCall);
}

void Network::drop(QPointer<QNetworkReply>& reply, const QObject* receiver)
{
    QNetworkReply* con = reply;
    reply = nullptr;
    if (!con)
        return;
    con->disconnect(receiver);
    abort(con);
    con->deleteLater();
}

} // namespace plat
