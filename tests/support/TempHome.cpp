#include "tests/support/TempHome.h"

#include "account/MsgList.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"

namespace test {

TempHome::TempHome()
{
    plat::Paths::setHome(m_dir.path());
    resetCaches();
}

TempHome::~TempHome()
{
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
}

} // namespace test
