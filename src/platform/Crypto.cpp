#include "Crypto.h"

#include <openssl/evp.h>

namespace plat {

QByteArray Crypto::md5(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &len, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(len));
}

QString Crypto::md5HexUpper(const QByteArray& bytes)
{
    return QString::fromLatin1(md5(bytes).toHex().toUpper());
}

QString Crypto::md5HexLower(const QByteArray& bytes)
{
    return QString::fromLatin1(md5(bytes).toHex());
}

} // namespace plat
