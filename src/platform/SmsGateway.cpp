/*
 * Posts a text message as compact JSON to the /sms address, which is put together from the host
 * and port settings at each send, and discards the reply unread once it finishes.
 */
#include "platform/SmsGateway.h"

#include "platform/DeviceProfile.h"
#include "platform/Network.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace plat {

QString SmsGateway::address()
{
    return QStringLiteral("http://%1:%2/sms").arg(Settings::value(QStringLiteral("host")),
                                                  Settings::value(QStringLiteral("port")));
}

void SmsGateway::send(const QStringList& recipients, const QString& body)
{
    const QJsonObject sms{{QStringLiteral("from"), DeviceProfile::phoneNumber()},
                          {QStringLiteral("to"), QJsonArray::fromStringList(recipients)},
                          {QStringLiteral("body"), body}};
    QNetworkRequest request{QUrl(address())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = Network::manager()->post(request, QJsonDocument(sms).toJson(QJsonDocument::Compact));
    // QNetworkAccessManager leaves the reply to its caller by default, so it is released here.
    // finished also follows a network error, so a failed post ends the same way and send() reports
    // nothing.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace plat
