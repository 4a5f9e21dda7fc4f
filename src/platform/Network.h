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
    // Stops a running reply without any of its signals reaching `receiver`
    // and releases it later; the pointer is cleared.
    static void drop(QPointer<QNetworkReply>& reply, const QObject* receiver);
};

} // namespace plat
