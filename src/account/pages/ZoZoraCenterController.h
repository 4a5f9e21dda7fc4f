#pragma once

#include "shell/PageBase.h"

#include <QByteArray>
#include <QString>

// The carrier portal's sign-on address for the user's number: the text
// "mobile=<number>;backurl=" enciphered with Triple DES (CBC, PKCS#7) under
// the key and initialisation vector of the settings ("portalkey", its UTF-8
// bytes, and "portaliv"), in Base64 with "+", "/" and "=" escaped, put into
// the settings' "portalurl". Its own view is never shown.
class ZoZoraCenterController : public PageBase
{
    Q_OBJECT
public:
    explicit ZoZoraCenterController(QObject* parent = nullptr);

    QString getOpenUrl() const;
    // Operation 0 enciphers to Base64 text, 1 deciphers Base64 text; empty
    // on failure.
    static QByteArray TripleDES_encryptOrDecrypt_key(const QByteArray& data, int operation, const QString& key);
};
