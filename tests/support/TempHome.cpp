#include "TempHome.h"

#include "DeviceProfile.h"
#include "Global.h"
#include "MsgList.h"
#include "Paths.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "setUtil.h"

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
