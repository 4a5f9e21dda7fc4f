/*
 * Gives command tests a complete surrounding: a temporary home, a local stub server, recorded
 * shell calls and a receiver that keeps answers. SetUp points the settings at the stub and resets
 * the shared services, so commands started by a test go to the stub and their results come back to
 * the receiver. TearDown lets released requests finish while the hooks still exist, then puts the
 * shared state back, because the singletons outlive each test.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/CMDDelegate.h"
#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/LoginManager.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "tests/core/StubServer.h"
#include "tests/support/TestSupport.h"

// Records what the core services asked of the shell.
class RecordingHooks : public ShellHooks
{
public:
    // The callbacks are kept so that a test can play the user and press a button later. A tag of
    // -1 marks a system alert, whose callbacks are empty and must not be called.
    struct Alert
    {
        QString title, message;
        QStringList buttons;
        int tag = 0;
        std::function<void(const QString&, int)> answer;
        std::function<void(int)> ended;
    };

    void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide) override
    {
        // Only a spinner without text that stays up counts as loading; every other call is stored
        // as a notice, even when its text is empty.
        if (spinner && text.isEmpty() && !autoHide)
            ++loadingShown;
        else
            notices << text;
    }
    void hiddeLoad_anyway() override { ++loadingHidden; }
    void showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
                       std::function<void(const QString&, int)> answer, std::function<void(int)> ended) override
    {
        alerts << Alert{title, message, buttons, tag, std::move(answer), std::move(ended)};
    }
    void showSystemAlert(const QString& title, const QString& message, const QStringList& buttons) override
    {
        alerts << Alert{title, message, buttons, -1, nullptr, nullptr};
    }

    int loadingShown = 0;
    int loadingHidden = 0;
    QStringList notices;
    QList<Alert> alerts;
};

// A receiver that keeps every answer; by default it releases the request
// inside the callback, as pages do.
class RecordingReceiver : public CMDDelegate
{
public:
    struct Answer
    {
        QVariant data;
        QString cmd;
        bool fromCache = false;
    };

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override
    {
        // isGetCache() is read now, while the request surely exists; after the callback it may be
        // deleted.
        answers << Answer{data, cmd, request->isGetCache()};
        // A test that sets onAnswer takes over the request and has to release it itself.
        if (onAnswer)
            onAnswer(request);
        else
            request->deleteLater();
    }
    void CMDCallback_upload_sendBytes_totalBytes(const QString& cmd, qint64 sent, qint64 total) override
    {
        Q_UNUSED(cmd)
        progress << qMakePair(sent, total);
    }

    QList<Answer> answers;
    QList<QPair<qint64, qint64>> progress;
    std::function<void(CMDHelper*)> onAnswer;
};

class CommandFixture : public ::testing::Test
{
protected:
    // The characters &, =, + and # have a meaning of their own in a URL, so a key put there
    // without escaping would change the parameters.
    static constexpr const char* kSignKey = "Sk3y&=+#";

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The home is moved before the two reloads, so both stores are read with the temporary
        // folder in place.
        plat::Paths::setHome(home.path());
        plat::Settings::reload();
        plat::UserDefaults::reload();
        plat::Settings::setOverride(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        // The stub is a member and so already exists here; its port is known only at run time.
        plat::Settings::setOverride(QStringLiteral("port"), QString::number(server.port()));
        plat::Settings::setOverride(QStringLiteral("appid"), QStringLiteral("10000001"));
        plat::Settings::setOverride(QStringLiteral("signkey"), QString::fromLatin1(kSignKey));
        Global::resetForTesting();
        UserManager::instance()->resetForTesting();
        ShellHooks::setInstance(&hooks);
        network.checkNetWork();
        // Changes of the network reach no alert: the fixture's tests count alerts.
        network.setTarget_onActon(&networkTarget, [] {});
        // Comes after the target is replaced, so this change of status already goes to the empty
        // handler.
        setNetworkUsable(true);
        CMDHelper::setIdleTimeoutMs(90000);
    }

    void TearDown() override
    {
        // The login manager lives on after the test, so it must let go of its request before the
        // deletions below run.
        LoginManager::instance()->setCmdHelper(nullptr);
        UserManager::instance()->resetForTesting();
        // Let released requests go before the hooks do.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Handling events may release more requests, which the second pass then deletes. Deferred
        // deletions are sent by hand because no event loop of the application is running here.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellHooks::setInstance(nullptr);
        // Restores 90 seconds, so a test that shortened the timeout does not affect the next one.
        CMDHelper::setIdleTimeoutMs(90000);
        setUtil::resetForTesting();
        plat::Settings::clearOverrides();
        plat::Settings::reload();
    }

    static void setNetworkUsable(bool usable)
    {
        plat::Reachability::instance()->setStatusForTesting(usable ? plat::Reachability::Status::ReachableViaWiFi
                                                                   : plat::Reachability::Status::NotReachable);
        // Confirms that the new status is what the core code sees. On failure only this helper
        // returns, and the test goes on.
        ASSERT_EQ(setUtil::canConnectNet(), usable);
    }

    static void logIn(const QString& uid = QStringLiteral("42"))
    {
        auto user = std::make_shared<UserInfo>();
        user->setUid(uid);
        Global::setUserInfo(user);
        Global::setLogined(true);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a test cannot tell it from an empty
        // file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the receiver, hooks and server go before the
    // temporary folder.
    QTemporaryDir home;
    setUtil network;
    QObject networkTarget;
    StubServer server;
    RecordingHooks hooks;
    RecordingReceiver receiver;
};
