#include "AppLifecycle.h"
#include "AppScenario.h"
#include "DownList.h"
#include "Global.h"
#include "LocalRecordManager.h"
#include "PallimorAppDelegate.h"
#include "PropertyList.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// Every store the program keeps: Global's state, the download list and the
// local record lists.
QStringList storeFiles()
{
    const QString local = Global::getLocalFolder() + u'/';
    return {local + Global::kGlobalFileName, DownList::filePath(), local + LocalRecordManager::kDownFile,
            local + LocalRecordManager::kDiyFile, local + LocalRecordManager::kTemplateFile};
}

void removeStores()
{
    for (const QString& path : storeFiles())
        QFile::remove(path);
    plat::UserDefaults::remove(Global::kCheckinTerminateKey);
}

void expectStoresWritten(const char* when)
{
    for (const QString& path : storeFiles())
        EXPECT_TRUE(QFileInfo::exists(path)) << when << ": " << path.toStdString();
    // Global's state is a property list that names the signed-in user.
    const QVariantMap global = plat::PropertyList::readFile(storeFiles().first()).toMap();
    EXPECT_EQ(global.value(QStringLiteral("PUid")).toString(), QStringLiteral("42")) << when;
    plat::UserDefaults::reload();
    EXPECT_FALSE(plat::UserDefaults::stringValue(Global::kCheckinTerminateKey).isEmpty()) << when;
}

} // namespace

TEST(LeavingForeground, ResignBackgroundAndQuitEachWriteTheStoresThatARelaunchFinds)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("fail"));
    ASSERT_TRUE(app.launch());
    app.advance(0);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("check_in")));
    // A user who signed in with a password, kept across launches.
    Global::setLogin_puid_pwd_rem(QStringLiteral("13800000000"), QStringLiteral("42"), QStringLiteral("pw"), true);
    auto* life = plat::AppLifecycle::instance();

    removeStores();
    life->setState(Qt::ApplicationInactive); // the window lost focus
    expectStoresWritten("resign");

    removeStores();
    life->setState(Qt::ApplicationHidden); // minimised
    expectStoresWritten("background");

    life->setState(Qt::ApplicationActive);
    app.advance(61000);
    const QString before = plat::UserDefaults::stringValue(Global::kCheckinTerminateKey);
    ASSERT_TRUE(app.relaunch()); // quitting first: terminate stamps the time
    EXPECT_NE(plat::UserDefaults::stringValue(Global::kCheckinTerminateKey), before);
    EXPECT_EQ(Global::loginName(), QStringLiteral("13800000000")) << "the relaunch reads the saved state";
}

TEST(LeavingForeground, LifeCycleStatesGiveThePhonesEntries)
{
    struct Case
    {
        QList<Qt::ApplicationState> states;
        QStringList entries;
    };
    const QList<Case> cases{
        {{Qt::ApplicationInactive, Qt::ApplicationActive}, {"resign", "active"}},
        {{Qt::ApplicationHidden, Qt::ApplicationActive}, {"resign", "background", "foreground", "active"}},
        {{Qt::ApplicationInactive, Qt::ApplicationSuspended, Qt::ApplicationInactive, Qt::ApplicationActive},
         {"resign", "background", "foreground", "active"}},
        {{Qt::ApplicationActive}, {}},
    };
    auto* life = plat::AppLifecycle::instance();
    QStringList entries;
    QObject receiver;
    QObject::connect(life, &plat::AppLifecycle::willResignActive, &receiver, [&] { entries << "resign"; });
    QObject::connect(life, &plat::AppLifecycle::didEnterBackground, &receiver, [&] { entries << "background"; });
    QObject::connect(life, &plat::AppLifecycle::willEnterForeground, &receiver, [&] { entries << "foreground"; });
    QObject::connect(life, &plat::AppLifecycle::didBecomeActive, &receiver, [&] { entries << "active"; });
    for (const Case& c : cases) {
        entries.clear();
        for (Qt::ApplicationState state : c.states)
            life->setState(state);
        EXPECT_EQ(entries, c.entries);
    }
}
