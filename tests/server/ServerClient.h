/*
 * Sends HTTP requests to a test server and blocks until each reply has finished or a minute has
 * passed. Commands are built by signedQuery() from the server's own app id and signing key plus
 * this client's usercode and uid, go out as GET requests, and come back through wait() as a plain
 * copy. login() stores the uid that later commands carry, so calls that act for a user need a
 * login first. upload() and bindNumber() chain several such requests, feeding values from one
 * answer into the next.
 */
#pragma once

#include "tests/support/RingServerProcess.h"
#include "tests/support/TestSupport.h"

#include "platform/Crypto.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace test {

// A plain HTTP client for the server tests, and the signed command form the
// app sends: sorted keys, every value escaped with the strict set, the hash
// over the unescaped values plus the signing key.
class ServerClient
{
public:
    using Args = QList<QPair<QString, QString>>;

    struct Reply
    {
        // Stays 0 when no HTTP response arrived, for instance on a refused connection; error then
        // tells more.
        int status = 0;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QHash<QByteArray, QByteArray> headers; // lower-case names
        // A body that is not a JSON object gives an empty object, so chained value() calls end in
        // 0 or an empty string instead of failing.
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
        QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
    };

    explicit ServerClient(const RingServerProcess& server)
        : m_server(server)
    {
    }

    // Sent with each signed command; a test may change it to act as another device.
    QString usercode = QStringLiteral("device-0001");
    qint64 uid = 0;

    // The query text of a signed command.
    QByteArray signedQuery(const QString& service, const Args& args, const QString& key = QString()) const
    {
        // The map sorts by name, and that one order serves both the query and the hash. A name
        // given twice in args keeps its last value, and the fields inserted below replace
        // arguments of the same name.
        QMap<QString, QString> all;
        for (const auto& [k, v] : args)
            all.insert(k, v);
        all.insert(QStringLiteral("appid"), m_server.appId());
        all.insert(QStringLiteral("usercode"), usercode);
        all.insert(QStringLiteral("uid"), QString::number(uid));
        all.insert(QStringLiteral("cid"), QStringLiteral("0"));
        all.insert(QStringLiteral("timespan"), QString::number(QDateTime::currentMSecsSinceEpoch()));
        all.insert(QStringLiteral("service"), service);
        QByteArray query;
        QString text;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // Only the value is escaped, so names must be plain ASCII that needs no escaping. A
            // value "a b" travels as a%20b but enters the hash as "a b".
            query += (query.isEmpty() ? "" : "&") + it.key().toUtf8() + '=' + QUrl::toPercentEncoding(it.value());
            // Values are joined without names or separators: get_ringinfo with ringid 1003 and uid
            // 5 gives the app id, "0", "1003", "get_ringinfo", the time, "5" and the usercode, in
            // that order.
            text += it.value();
        }
        // Only a null key means the server's own; an empty but non-null one is used as given, so a
        // test can sign wrongly on purpose.
        const QString hash = plat::Crypto::md5HexUpper((text + (key.isNull() ? m_server.signKey() : key)).toUtf8());
        return query + "&hash=" + hash.toLatin1();
    }

    Reply command(const QString& service, const Args& args = {})
    {
        return getRaw(m_server.commandUrl().toLatin1() + '?' + signedQuery(service, args));
    }

    Reply getRaw(const QByteArray& encodedUrl, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        // The address is already percent-encoded and must reach the server as written; strict mode
        // makes a malformed one invalid instead of repairing it.
        QNetworkRequest request(QUrl::fromEncoded(encodedUrl, QUrl::StrictMode));
        // Without this, Qt asks for compression itself and unpacks the body unseen. It is set
        // before the caller's headers so that they can replace it.
        request.setRawHeader("Accept-Encoding", "identity");
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        return wait(m_net.get(request));
    }

    Reply get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        // Characters outside Latin-1 would be lost here, so escape them beforehand.
        return getRaw(url.toLatin1(), headers);
    }

    Reply post(const QString& url, const QByteArray& body, const QByteArray& contentType = QByteArray(),
               const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        QNetworkRequest request{QUrl(url)};
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        return wait(m_net.post(request, body));
    }

    // The app's multipart body: policy, signature, then the file.
    static QByteArray multipart(const QByteArray& policy, const QByteArray& signature, const QString& fileName,
                                const QByteArray& bytes)
    {
        // Must match the boundary in the content type that upload() sends, and must not occur in
        // the file's bytes.
        const QByteArray b = "ChimLortingUploadBoundary";
        QByteArray body;
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"policy\"\r\n\r\n" + policy + "\r\n";
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"signature\"\r\n\r\n" + signature + "\r\n";
        // The file name goes between the quotes unescaped, so it must hold no quote or line break.
        body += "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName.toUtf8()
            + "\"\r\nContent-Type:application/octet-stream\r\n\r\n" + bytes + "\r\n";
        body += "--" + b + "--\r\n";
        return body;
    }

    // Uploads the bytes as the signed-in user, as the app does; the stored
    // file's address, empty when refused.
    QString upload(const QString& fileName, const QByteArray& bytes)
    {
        // The first step asks where to send the file and gets the address, policy and signature.
        // If that is refused, all three are empty, the post has no address to go to, and the
        // result is empty too.
        const QJsonObject address = command(QStringLiteral("get_uploadurl"), {{QStringLiteral("filename"), fileName}})
                                        .json().value(QStringLiteral("data")).toObject();
        return post(address.value(QStringLiteral("url")).toString(),
                    multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                              address.value(QStringLiteral("signature")).toString().toLatin1(), fileName, bytes),
                    "multipart/form-data; boundary=ChimLortingUploadBoundary")
            .json().value(QStringLiteral("url")).toString();
    }

    // The app's login of the device with a push token (none: empty).
    static Args loginArgs(const QString& token)
    {
        return {{QStringLiteral("type"), QStringLiteral("1")},
                {QStringLiteral("user"), QString()},
                {QStringLiteral("password"), QString()},
                {QStringLiteral("token"), token},
                {QStringLiteral("autoregister"), QStringLiteral("1")},
                {QStringLiteral("version"), QStringLiteral("3")}};
    }

    // Logs in with a push token; remembers the uid.
    QJsonObject login(const QString& token)
    {
        const QJsonObject reply = command(QStringLiteral("login"), loginArgs(token)).json();
        // A refused login has no uid in its data, which sets this back to 0.
        uid = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("uid")).toInteger();
        return reply;
    }

    // Sets a catalogue tone as the logged-in user's default ring-back tone,
    // as the client's setting does; the reply.
    Reply setCatalogueTone(qint64 ringid)
    {
        return command(QStringLiteral("set_user_crbt"), {{QStringLiteral("caller"), QString()},
                                                         {QStringLiteral("callername"), QString()},
                                                         {QStringLiteral("ringid"), QString::number(ringid)},
                                                         {QStringLiteral("idtype"), QStringLiteral("1")},
                                                         {QStringLiteral("mode"), QStringLiteral("1")},
                                                         {QStringLiteral("issyn"), QStringLiteral("1")}});
    }

    // Logs in with the token and verifies the number with the code the
    // server texted to it; logged in again as the verified user. False when
    // the binding was refused.
    bool bindNumber(const QString& mobile, const QString& token)
    {
        login(token);
        // The reply isn't checked: if no text was sent, code stays empty and goes into the binding
        // request that way.
        command(QStringLiteral("send_vcode"), {{QStringLiteral("mobile"), mobile}});
        QFile outbox(m_server.dataDir() + QStringLiteral("/sms-outbox.jsonl"));
        if (!outbox.open(QIODevice::ReadOnly))
            return false;
        QString code;
        for (const QByteArray& line : outbox.readAll().split('\n')) {
            const QJsonObject sms = QJsonDocument::fromJson(line).object();
            // Later lines overwrite earlier ones, so with several texts to the same number the
            // last one in the file counts.
            if (sms.value(QStringLiteral("mobile")).toString() == mobile)
                code = QRegularExpression(QStringLiteral("(\\d{6})")).match(sms.value(QStringLiteral("text")).toString()).captured(1);
        }
        const Reply bound = command(QStringLiteral("user_binding"), {{QStringLiteral("info"), mobile},
                                                                     {QStringLiteral("type"), QStringLiteral("1")},
                                                                     {QStringLiteral("operating"), QStringLiteral("1")},
                                                                     {QStringLiteral("code"), code}});
        if (bound.json().value(QStringLiteral("code")).toInt() != 1)
            return false;
        // The second login takes over whatever uid the server gives the device now that the number
        // is bound.
        login(token);
        return true;
    }

private:
    Reply wait(QNetworkReply* raw)
    {
        // Owns the reply and deletes it on return, which is why everything a test needs is copied
        // into out first.
        std::unique_ptr<QNetworkReply> reply(raw);
        waitUntil([&] { return reply->isFinished(); }, 60000);
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.error = reply->error();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            out.headers.insert(name.toLower(), value);
        return out;
    }

    // Held by reference, so the server object must outlive the client. Its address and keys are
    // asked for at each call rather than kept.
    const RingServerProcess& m_server;
    QNetworkAccessManager m_net;
};

} // namespace test
