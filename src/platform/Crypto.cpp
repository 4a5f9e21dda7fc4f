/*
 * Wraps OpenSSL for MD5, two symmetric ciphers and Ed25519 checks, and Qt for Base64. The AES and
 * Triple DES methods pick an algorithm and padding and leave the work to runCipher, which checks
 * lengths, runs the context and trims the output. No state is kept between calls, and unique_ptr
 * frees contexts and keys on each return path.
 */
#include "platform/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace plat {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Key and iv lengths must equal the cipher's own: 32 and 0 for AES-256-ECB, which therefore needs
// an empty iv, and 24 and 8 for Triple DES-CBC.
std::optional<QByteArray> runCipher(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv,
                                    const QByteArray& input, bool encrypt, bool padding)
{
    // A mode with a vector takes it whole: OpenSSL would read a missing one as zeros.
    if (key.size() != EVP_CIPHER_key_length(cipher) || iv.size() != EVP_CIPHER_iv_length(cipher))
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Set after the init, once the context has its cipher, and before any data goes in.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // Padding adds up to one block: 16 bytes under Triple DES become 24, exactly 16 + 8.
    QByteArray out(input.size() + EVP_CIPHER_block_size(cipher), Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) != 1)
        return std::nullopt;
    // Final writes behind what Update wrote: decrypting 24 bytes that hold 20 gives 16, then 4,
    // and truncate leaves 20. Bad padding fails here.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
        return std::nullopt;
    out.truncate(written + last);
    return out;
}

} // namespace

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

std::optional<QByteArray> Crypto::aes256EcbEncrypt(const QByteArray& key, const QByteArray& plain)
{
    // 20 bytes leave 4 over and are refused; empty input passes, as 0 % 16 is 0.
    if (plain.size() % 16)
        return std::nullopt;
    return runCipher(EVP_aes_256_ecb(), key, {}, plain, true, false);
}

std::optional<QByteArray> Crypto::aes256EcbDecrypt(const QByteArray& key, const QByteArray& cipher)
{
    if (cipher.size() % 16)
        return std::nullopt;
    return runCipher(EVP_aes_256_ecb(), key, {}, cipher, false, false);
}

std::optional<QByteArray> Crypto::tripleDesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
{
    return runCipher(EVP_des_ede3_cbc(), key, iv, plain, true, true);
}

std::optional<QByteArray> Crypto::tripleDesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipher)
{
    return runCipher(EVP_des_ede3_cbc(), key, iv, cipher, false, true);
}

QByteArray Crypto::base64Encode(const QByteArray& bytes)
{
    return bytes.toBase64();
}

std::optional<QByteArray> Crypto::base64Decode(const QByteArray& text)
{
    // The result tests false on a decoding error, so empty text gives an empty array, not nullopt.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

bool Crypto::verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    // Checked first because the calls below are told 32 and 64 and would read past a shorter
    // array.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the message is verified in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 is a mismatch and a negative value an error.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
}

} // namespace plat
