#include "tests/support/TempHome.h"

#include "account/MsgList.h"
#include "contacts/ContactData.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserManager.h"
#include "crbt/SPProc.h"
#include "platform/Analytics.h"
#include "platform/DeviceProfile.h"
#include "platform/Network.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "ringtones/RingtoneSet.h"
#include "shell/IRootPage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

namespace test {

TempHome::TempHome()
{
    plat::Paths::setHome(m_dir.path());
    resetCaches();
}

TempHome::~TempHome()
{
    // What the program writes on the thread pool goes to the home it took
    // when it started: it lands before the home goes, as a program's end
    // waits for it, or it would make the folder again.
    QThreadPool::globalInstance()->waitForDone();
    plat::Paths::setHome(QString());
    resetCaches();
}

void TempHome::resetCaches()
{
    plat::UserDefaults::reload();
    plat::Settings::reload();
    plat::Settings::clearOverrides();
    plat::DeviceProfile::setFile(QString());
    plat::DeviceProfile::reload();
    Global::resetForTesting();
    setUtil::resetForTesting();
    MsgList::instance()->resetForTesting();
    ContactData::resetForTesting();
    SPProc::resetForTesting();
    // A sign-in's requests still out would answer into the next test, and
    // store their replies in this home after it has gone.
    UserManager::instance()->resetForTesting();
    // So would any other transfer the program left running (a picture whose
    // page has gone still stores it when it comes). Stopped unheard and
    // deleted at once, it reports nothing more, nor an error already on its
    // way.
    for (QNetworkReply* reply : plat::Network::manager()->findChildren<QNetworkReply*>()) {
        reply->disconnect();
        plat::Network::abort(reply);
        delete reply;
    }
    // Hits waiting for an earlier test's dispatch would land in the new home.
    plat::Analytics::instance()->resetForTesting();
    // Its address-book connection belongs to the old device root.
    RingtoneSet::releaseShared();
    // A hub a test registered and did not take back (a failed assertion
    // ends the test early) must not answer the next test's pages.
    IRootPage::set_root(nullptr);
}

} // namespace test
