#pragma once

#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace plat {

// The program's HTTP stack: one access manager per thread (Qt's managers are
// not thread-safe), without a disk cache.
class Network
{
public:
    static QNetworkAccessManager* manager();
    // Aborts a reply that is still running, unless it ends with an error of
    // its own: one that failed, or one the server refused (its error follows
    // the response). Aborting those would report a second error, which Qt
    // refuses with a warning; so would an error already queued for the reply,
    // which the abort discards.
    static void abort(QNetworkReply* reply);
    // Stops a running reply without any of its signals reaching `receiver`
    // and releases it later; the pointer is cleared.
    static void drop(QPointer<QNetworkReply>& reply, const QObject* receiver);
};

} // namespace plat
