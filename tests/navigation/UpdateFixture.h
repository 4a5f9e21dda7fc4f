/*
 * Gives update and startup tests a window, a fresh home, a network that counts as reachable and a
 * local server. The server and the signing keys last for a whole suite, while home, window and
 * settings are made anew for each test. The public key is set as the client's update key, so a
 * package passes the signature check when it is signed with the suite's keys. Tests put files up
 * with publish(), change the server's behaviour with setFault() and read the open dialogs from the
 * stack. Free helpers sign, compare folders and make repeatable bytes.
 */
#pragma once

#include "core/Global.h"
#include "core/setUtil.h"
#include "platform/DeviceProfile.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shell/NormAlertView.h"
#include "shell/UploadAlertView.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>

namespace test {

// A fresh Ed25519 key pair: the 32-byte private seed and public key.
struct SigningKeys
{
    QByteArray seed;
    QByteArray publicKey;

    // Both arrays stay empty if the key can't be made.
    static SigningKeys make()
    {
        SigningKeys keys;
        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1) {
            // On the way in this is the room in the buffer, on the way out the bytes written. Both
            // raw keys are 32 bytes long, so it serves both calls.
            size_t length = 32;
            keys.seed.resize(32);
            EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(keys.seed.data()), &length);
            keys.publicKey.resize(32);
            EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(keys.publicKey.data()), &length);
        }
        // Reached on failure too; both free functions accept null.
        EVP_PKEY_free(key);
        EVP_PKEY_CTX_free(context);
        return keys;
    }

    // Gives the 64-byte Ed25519 signature of the whole message. The seed must hold 32 bytes, since
    // that many are read from it.
    QByteArray sign(const QByteArray& message) const
    {
        EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                                     reinterpret_cast<const unsigned char*>(seed.constData()), 32);
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so the digest must be null, and the message is signed in
        // one call, not in pieces.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        EVP_PKEY_free(key);
        return signature;
    }
};

// Every file and folder below root, relative, with the files' bytes.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    // A map is ordered by path, so two snapshots compare equal whatever order the folders were
    // read in.
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        QFile file(path);
        // Folders get a trailing slash and no bytes, so an added empty folder also shows up as a
        // difference. A file that can't be opened is left out.
        if (it.fileInfo().isDir())
            tree.insert(relative + u'/', QByteArray());
        else if (file.open(QIODevice::ReadOnly))
            tree.insert(relative, file.readAll());
    }
    return tree;
}

// Bytes that do not compress, so a package is as large as its content.
inline QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // The added 1 gives seed 0 a usable start, because this shift generator would stay at 0 for
    // ever. The same size and seed give the same bytes, so tests can make the expected content
    // again.
    quint32 x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

// An unreadable file and an empty one both give empty bytes.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The folder must exist already; a short write counts as failure.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace test

// A window for the dialogs, a fresh home, the network up and a ringserver
// shared by the suite.
class UpdateFixture : public ::testing::Test
{
public:
    // Runs once for each suite built on this fixture, so such a suite has its own server and key
    // pair.
    static void SetUpTestSuite()
    {
        keys = new test::SigningKeys(test::SigningKeys::make());
        server = new test::RingServerProcess;
        ASSERT_TRUE(server->start({QStringLiteral("--test-control")})) << server->errorOutput().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete keys;
        keys = nullptr;
    }

protected:
    void SetUp() override
    {
        home = std::make_unique<test::TempHome>();
        server->pointClientHere();
        // Must match the key pair that signs the packages, or even good ones would be refused.
        plat::Settings::setOverride(QStringLiteral("updatekey"), QString::fromLatin1(keys->publicKey.toBase64()));
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
        // Makes the network helper take up the status set just above.
        network.checkNetWork();
        network.setTarget_onActon(&networkTarget, [] {});
        plat::Images::setStrict(true);
        plat::Animation::setInstant(true);
        // The height is set before the window is made, and again for each test, since a test may
        // change it.
        plat::Window::setScreenHeight(480);
        window = std::make_unique<plat::Window>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The server is shared, so a slow speed set by an earlier test is taken back here.
        setFault(QStringLiteral("throttle"), QStringLiteral("0"));
    }

    void TearDown() override
    {
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        // Dismissed dialogs may still wait for deletion; they are deleted while the window exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plat::Animation::setInstant(false);
        window.reset();
        plat::Settings::clearOverrides();
        home.reset();
    }

    // Publishes a package (and a signature unless empty) where the server
    // serves uploads; answers its address.
    static QString publish(const QString& name, const QByteArray& package, const QByteArray& signature)
    {
        const QString folder = server->dataDir() + QStringLiteral("/uploads/");
        EXPECT_TRUE(test::writeFile(folder + name, package));
        // A signature left from an earlier package of the same name would turn an unsigned package
        // into a wrongly signed one.
        QFile::remove(folder + name + QStringLiteral(".sig"));
        if (!signature.isEmpty()) {
            EXPECT_TRUE(test::writeFile(folder + name + QStringLiteral(".sig"), signature));
        }
        return server->baseUrl() + QStringLiteral("/uploads/") + name;
    }

    // Sets one option on the running server and waits for the reply, so the request is over before
    // the test goes on. The option stays set for later tests.
    static void setFault(const QString& name, const QString& value)
    {
        QNetworkAccessManager manager;
        QUrl url(server->baseUrl() + QStringLiteral("/_test/options?%1=%2").arg(name, value));
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        delete reply;
    }

    // Looks at the topmost dialog only: null if there is none or if it is of another type, even
    // when a fitting one lies below.
    template <class T>
    static T* topDialog()
    {
        const QList<VJDialog*> stack = VJDialog::dialogStack();
        return stack.isEmpty() ? nullptr : qobject_cast<T*>(stack.last());
    }

    // Keeps the order of the stack, so the last alert in the list is the one on top.
    static QList<NormAlertView*> alerts()
    {
        QList<NormAlertView*> out;
        for (VJDialog* d : VJDialog::dialogStack())
            if (auto* alert = qobject_cast<NormAlertView*>(d))
                out << alert;
        return out;
    }

    static QString textOf(plat::Label* label) { return label ? label->text() : QString(); }

    // Both are null outside a suite's run and belong to the suite, not to a single test.
    static inline test::RingServerProcess* server = nullptr;
    static inline test::SigningKeys* keys = nullptr;
    std::unique_ptr<test::TempHome> home;
    std::unique_ptr<plat::Window> window;
    setUtil network;
    QObject networkTarget;
};
