#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// Hashes and ciphers on OpenSSL's libcrypto.
class Crypto
{
public:
    static QByteArray md5(const QByteArray& bytes);
    static QString md5HexUpper(const QByteArray& bytes);
    static QString md5HexLower(const QByteArray& bytes);
};

} // namespace plat
