#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class Catalogue;
class CommandQuery;
struct ServerOptions;

// The system messages of the stand-in server. Every user has an inbox of
// their own, filled from the demo messages the first time the user asks;
// get_message answers the inbox's messages delivered after the "datetime"
// sent (all of them on that first call) and the time to ask from next.
class MessageDesk
{
public:
    // How the reply is spoiled (tests): none, "data": null, or "data" of the wrong types.
    enum Fault { None = 0, NullData = 1, WrongTypes = 2 };

    MessageDesk(Catalogue& db, const ServerOptions& options) : m_db(db), m_options(options) {}

    // The demo messages: each type and link kind, columns named in brackets.
    static void fillDemo(Catalogue& db, qint64 nowSecs);
    QJsonObject getMessage(const CommandQuery& q, const QString& base, const QVariantMap& user);

private:
    Catalogue& m_db;
    const ServerOptions& m_options;
};
