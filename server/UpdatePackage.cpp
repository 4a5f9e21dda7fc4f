/*
 * Signs an update package with an Ed25519 key and places both in the data folder's uploads/,
 * returning the path to offer. address() does this once per process and remembers the outcome, so
 * later calls ignore their arguments.
 */
#include "server/UpdatePackage.h"

#include "platform/AtomicFile.h"
#include "platform/Crypto.h"
#include "server/ServerOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>
#include <openssl/evp.h>

namespace {

// An unreadable file looks the same as an empty one; address() refuses both.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray UpdatePackage::sign(const QByteArray& seed, const QByteArray& message)
{
    // OpenSSL is told to read exactly 32 bytes, so another length must stop here.
    if (seed.size() != 32)
        return {};
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(seed.constData()), 32);
    if (!key)
        return {};
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so no digest is named and the message is signed in one call.
    // Both frees below run on failure too and accept null.
    const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1
        && length == 64;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok ? signature : QByteArray();
}

QString UpdatePackage::address(const ServerOptions& options, const QString& dataDir)
{
    static std::mutex mutex;
    static bool published = false;
    static QString published_address;
    // Held during the whole publication, so a second caller waits for the finished result.
    std::lock_guard lock(mutex);
    if (published)
        return published_address;
    // Set before the work, so a failure is remembered too: later calls return an empty address
    // without trying again.
    published = true;
    if (options.updatePackage.isEmpty())
        return {};
    // The name must pass the route that serves uploads/.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9._-]{1,150}\\.zip$"));
    const QString name = QFileInfo(options.updatePackage).fileName();
    const QByteArray package = readAll(options.updatePackage);
    const std::optional<QByteArray> seed = plat::Crypto::base64Decode(readAll(options.updateKeyFile).trimmed());
    const QByteArray signature = seed ? sign(*seed, package) : QByteArray();
    const QString folder = dataDir + QStringLiteral("/uploads/");
    // The writes come last, so a bad name, package or key leaves uploads/ untouched.
    if (!kName.match(name).hasMatch() || package.isEmpty() || signature.isEmpty()
        || !plat::AtomicFile::write(folder + name, package)
        || !plat::AtomicFile::write(folder + name + QStringLiteral(".sig"), signature)) {
        qWarning("update package not offered: unreadable, badly named or not signed");
        return {};
    }
    published_address = QStringLiteral("/uploads/") + name;
    return published_address;
}
