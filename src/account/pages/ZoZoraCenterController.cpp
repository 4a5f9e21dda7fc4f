/*
 * Builds the portal address by enciphering a short text with the user's number and putting the
 * escaped result into an address from the settings. getOpenUrl does the assembly and relies on the
 * static cipher method, which reads the vector itself but is given the key.
 */
#include "account/pages/ZoZoraCenterController.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "platform/Crypto.h"
#include "platform/Settings.h"

ZoZoraCenterController::ZoZoraCenterController(QObject* parent) : PageBase(parent) {}

QByteArray ZoZoraCenterController::TripleDES_encryptOrDecrypt_key(const QByteArray& data, int operation,
                                                                  const QString& key)
{
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray iv = plat::Settings::value(QStringLiteral("portaliv")).toUtf8();
    // Never an all-zero vector in place of a missing one.
    if (iv.size() != 8) {
        qWarning("the setting \"portaliv\" is missing or not 8 bytes: the carrier portal is opened without the user's number");
        return QByteArray();
    }
    // Any operation other than 0 deciphers.
    if (operation == 0) {
        const auto cipher = plat::Crypto::tripleDesCbcEncrypt(keyBytes, iv, data);
        return cipher ? plat::Crypto::base64Encode(*cipher) : QByteArray();
    }
    const auto bytes = plat::Crypto::base64Decode(data);
    if (!bytes)
        return QByteArray();
    return plat::Crypto::tripleDesCbcDecrypt(keyBytes, iv, *bytes).value_or(QByteArray());
}

QString ZoZoraCenterController::getOpenUrl() const
{
    // Without a user the number is empty, and the text mobile=;backurl= is still enciphered.
    const auto user = Global::getUserInfo();
    const QString plain = QStringLiteral("mobile=%1;backurl=").arg(user ? user->mobile() : QString());
    // An 11-digit number makes 27 bytes, padded to 32, which gives 44 Base64 characters ending in
    // one equals sign.
    QString text = QString::fromLatin1(
        TripleDES_encryptOrDecrypt_key(plain.toUtf8(), 0, plat::Settings::value(QStringLiteral("portalkey"))));
    // In a query an unescaped plus sign would be read as a space. The replacements bring in none
    // of the characters still to be replaced, so their order does not matter.
    text.replace(QLatin1Char('+'), QStringLiteral("%2B"))
        .replace(QLatin1Char('/'), QStringLiteral("%2F"))
        .replace(QLatin1Char('='), QStringLiteral("%3D"));
    return plat::Settings::address(QStringLiteral("portalurl")).replace(QStringLiteral("%@"), text);
}
