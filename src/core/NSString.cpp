/*
 * Turns a password into storable text and back, with both directions taking the key from cipherKey
 * at each call. A stored text therefore needs the setting it was written with.
 */
#include "core/NSString.h"

#include "platform/Crypto.h"
#include "platform/Settings.h"

namespace {

QByteArray cipherKey()
{
    // Cut to 32 bytes first, so the fill length is never negative: 10 bytes get 22 zeros.
    QByteArray key = plat::Settings::value(QStringLiteral("pwdkey")).toUtf8().left(32);
    key.append(QByteArray(32 - key.size(), '\0'));
    return key;
}

} // namespace

QString NSString::encryption(const QString& password)
{
    QByteArray plain;
    for (QChar c : password) {
        if (c.unicode() > 0x7f)
            return QStringLiteral("");
        plain.append(char(c.unicode()));
    }
    if (plain.isEmpty())
        return QStringLiteral("");
    // The cipher works on whole 16-byte blocks: 10 characters get 6 spaces, 16 get none.
    if (plain.size() % 16)
        plain.append(QByteArray(16 - plain.size() % 16, ' '));
    const auto cipher = plat::Crypto::aes256EcbEncrypt(cipherKey(), plain);
    return cipher ? QString::fromLatin1(plat::Crypto::base64Encode(*cipher)) : QStringLiteral("");
}

QString NSString::decryption(const QString& stored)
{
    const auto cipher = plat::Crypto::base64Decode(stored.toLatin1());
    if (!cipher || cipher->isEmpty())
        return QStringLiteral("");
    const auto plain = plat::Crypto::aes256EcbDecrypt(cipherKey(), *cipher);
    if (!plain)
        return QStringLiteral("");
    return QString::fromLatin1(*plain).trimmed();
}
