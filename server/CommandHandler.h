#pragma once

#include "server/CommandQuery.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class CarrierDesk;
class Catalogue;
class ServerClock;
struct ServerOptions;

// Answers the commands of the command path from the catalogue. Every reply is
// {"code", "msg", "data"}; "code" 1 is success. Users are bound to the device
// that logged them in ("usercode"), so a request names a user only together
// with that user's device.
class CommandHandler
{
public:
    static constexpr int kOk = 1;
    static constexpr int kFailed = 0;
    static constexpr int kNotLoggedIn = 2;
    static constexpr int kUnknownCommand = -2;

    static constexpr int kWrongCode = 1010;
    static constexpr int kCodeGone = 1011; // expired, or spent by wrong tries

    CommandHandler(Catalogue& catalogue, const ServerOptions& options, const ServerClock& clock, const QString& dataDir,
                   const QString& signKey);
    ~CommandHandler();

    bool knows(const QString& service) const;
    // baseUrl: "http://host:port", the prefix of every address in the reply.
    QJsonObject handle(const QString& service, const CommandQuery& query, const QString& baseUrl);

    // The upload address's policy and signature for a user's file, and their
    // check, which gives the user the policy was made for.
    QString uploadPolicy(const QString& fileName, qint64 uid) const;
    QString uploadSignature(const QString& policy) const;
    bool checkUpload(const QString& policy, const QString& signature, QString* uid) const;
    // Records an uploaded file and the user who made it (0: none known); its id.
    qint64 recordUpload(const QString& storedName, const QString& original, qint64 size, qint64 maker);

    // The SMS gateway: sends a new code to the number (a line of the SMS
    // outbox), unless the number had one within the last minute or five
    // within the hour or it cannot be stored: empty when sent, else the
    // refusal to show.
    QString issueCode(const QString& mobile);
    // kOk, kWrongCode or kCodeGone with the text to show in *why. A code is
    // good once, for ten minutes, and dies at its fifth wrong try. A good
    // code is spent together with take's writes (false: they failed); kFailed
    // when the outcome could not be stored, and then nothing was.
    int checkCode(const QString& mobile, const QString& code, QString* why, const std::function<bool()>& take);
    // An SMS a phone sent (the stand-in's SMS gateway, inbound): handed to
    // the carrier; whether the carrier acts on it.
    bool receiveSms(const QString& from, const QStringList& recipients, const QString& body);

    static QJsonObject reply(int code, const QString& msg, const QJsonObject& data = {});
    static bool isMobile(const QString& text);

private:
    struct Call
    {
        const CommandQuery& q;
        QString base;
        QVariantMap user; // empty when the request names no known user
    };
    using Handler = std::function<QJsonObject(CommandHandler&, Call&)>;

    QJsonObject checkIn(Call& c);
    QJsonObject getPartlist(Call& c);
    QJsonObject getToplist(Call& c);
    QJsonObject getRinginfo(Call& c);
    QJsonObject getPlay(Call& c);
    QJsonObject getRecommend(Call& c);
    QJsonObject searchContent(Call& c);
    QJsonObject login(Call& c);
    QJsonObject setUserinfo(Call& c);
    QJsonObject sendVcode(Call& c);
    QJsonObject feedback(Call& c);
    QJsonObject userBinding(Call& c);
    QJsonObject recordPointUpload(Call& c);
    QJsonObject getFileurllist(Call& c);
    QJsonObject getphonebyimsi(Call& c);
    QJsonObject getInformation(Call& c);
    QJsonObject setUserSpread(Call& c);
    QJsonObject getLyric(Call& c);

    QVariantMap findUser(const CommandQuery& q);
    QJsonObject userJson(const QVariantMap& user, const QString& base) const;
    QJsonObject toneJson(const QVariantMap& tone, const QString& base) const;
    QJsonObject columnJson(const QVariantMap& column, const QString& base) const;
    QJsonArray fileUrls(qint64 ringid, int source, const QString& base);
    QString absolute(const QString& base, const QString& path) const;

    Catalogue& m_db;
    const ServerOptions& m_options;
    const ServerClock& m_clock;
    std::mutex m_codeMutex; // a code's tries and a number's sends are counted one request at a time
    QString m_dataDir;
    QString m_signKey;
    std::unique_ptr<CarrierDesk> m_desk;
    QHash<QString, Handler> m_handlers;
};
