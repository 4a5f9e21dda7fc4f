#pragma once

#include "account/pages/AccountHomeController.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/PageRegistry.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/PushService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "shell/PageBase.h"
#include "tests/support/AppScenario.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace account {

// The profile's push token that the server's demo user with a verified
// number (13900001234) signs in with.
inline const QString kVerifiedUserPushToken =
    QStringLiteral("0d5e7a11c3b94f28a6e0d9b7c5f3a1e24b6d8f0a2c4e6b8d0f1a3c5e7b9d1f30");

// The whole program against ringserver, signed in.
class AccountScenario : public ::testing::Test
{
protected:
    void TearDown() override
    {
        app.shutDown();
        PageRegistry::reset();
    }

    void start(bool verified = false)
    {
        if (verified) {
            app.setProfileValue(QStringLiteral("pushToken"), kVerifiedUserPushToken);
            plat::UserDefaults::setValue(
                Global::kPushTokenKey,
                plat::PushService::description(QByteArray::fromHex(kVerifiedUserPushToken.toLatin1())).mid(1).chopped(1));
        }
        // No background tracks are cached: their downloads' loading notice
        // would cover the pages' own notices at any moment.
        plat::UserDefaults::setValue(setUtil::kAutoCacheSongKey, false);
        plat::UserDefaults::synchronize();
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        app.advance(1); // the push token arrives and starts the launch's login
        waitForLogin(1);
        if (verified) {
            ASSERT_EQ(Global::getUserInfo()->istruemobile(), 1);
        }
    }

    // The user-centre entry: the account header of the side menu.
    void tapUserEntry()
    {
        // The advertisement splash a relaunch shows is closed first.
        ASSERT_TRUE(app.closeSplash());
        if (!(app.hub()->getMenuController()->menuFlag() & 2))
            app.tap(app.home()->btnMenu());
        auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->btnAccount && menu->btnAccount->isVisible());
        app.tap(menu->btnAccount);
    }

    void waitForLogin(int count)
    {
        ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), count));
        ASSERT_TRUE(test::waitUntil([] { return Global::isLogined() && Global::getUserInfo(); }, 20000));
        ASSERT_TRUE(app.waitForNoLoading());
    }

    static QString toastText()
    {
        QCoreApplication::processEvents();
        plat::Label* label = PageBase::loadingLabel();
        plat::View* toast = PageBase::loadingToast();
        return label && toast && toast->isVisible() ? label->text() : QString();
    }

    static bool toastSays(const QString& text)
    {
        return test::waitUntil([&] { return toastText() == text; }, 20000);
    }

    // Types as a person would: the field's text is replaced key by key (an
    // input method's text goes in as one piece).
    static void type(plat::TextField* field, const QString& text)
    {
        field->editor()->clear();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field->editor(), text);
        else
            field->editor()->insert(text);
    }

    // The last code the stand-in SMS gateway sent to the number.
    QString smsCode(const QString& mobile)
    {
        QFile outbox(app.server().dataDir() + QStringLiteral("/sms-outbox.jsonl"));
        if (!outbox.open(QIODevice::ReadOnly))
            return QString();
        QString code;
        const QRegularExpression pattern(QStringLiteral("验证码是(\\d{6})"));
        for (const QByteArray& line : outbox.readAll().split('\n'))
            if (line.contains(mobile.toLatin1()))
                code = pattern.match(QString::fromUtf8(line)).captured(1);
        return code;
    }

    // The files under the client's data folder holding the number on its
    // own (not inside a longer run of digits).
    QStringList filesHolding(const QString& number) const
    {
        const QRegularExpression pattern(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(number));
        QStringList found;
        QDirIterator it(app.homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && pattern.match(QString::fromLatin1(file.readAll())).hasMatch())
                found << it.filePath();
        }
        return found;
    }

    test::AppScenario app;
};

} // namespace account
