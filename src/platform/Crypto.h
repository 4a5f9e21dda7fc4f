#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {

// Hashes and ciphers on OpenSSL's libcrypto.
class Crypto
{
public:
    static QByteArray md5(const QByteArray& bytes);
    static QString md5HexUpper(const QByteArray& bytes);
    static QString md5HexLower(const QByteArray& bytes);

    // AES-256 in ECB mode without padding: the input must be a whole number of
    // 16-byte blocks and the key 32 bytes; nullopt otherwise.
    static std::optional<QByteArray> aes256EcbEncrypt(const QByteArray& key, const QByteArray& plain);
    static std::optional<QByteArray> aes256EcbDecrypt(const QByteArray& key, const QByteArray& cipher);
    // Three-key Triple DES in CBC mode with PKCS#7 padding; key 24 bytes, iv 8
    // (none for another length, an empty one included).
    static std::optional<QByteArray> tripleDesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);
    static std::optional<QByteArray> tripleDesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipher);

    // Standard alphabet, "=" fill, no line breaks. Decoding refuses anything
    // that is not Base64 (nullopt).
    static QByteArray base64Encode(const QByteArray& bytes);
    static std::optional<QByteArray> base64Decode(const QByteArray& text);

    // Ed25519: a 32-byte raw public key and a 64-byte signature.
    static bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);
};

} // namespace plat
