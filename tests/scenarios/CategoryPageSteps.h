#pragma once

#include "account/pages/AccountHomeController.h"
#include "navigation/MainViewController.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/ui/Button.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "tests/support/AppScenario.h"

#include <gtest/gtest.h>

namespace steps {

// 个人中心 as a person opens it from the home page: the side menu, its
// account header (a verified user goes straight there).
inline void openUserCentre(test::AppScenario& app)
{
    if (!(app.hub()->getMenuController()->menuFlag() & QzMenuController::ShowingLeft))
        app.tap(app.home()->btnMenu());
    auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->btnAccount && menu->btnAccount->isVisible());
    app.tap(menu->btnAccount);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
}

// The 好友 tab's entry of the template with this identifier (-1: the user's own).
inline ZETFriendItem* friendItem(test::AppScenario& app, int tid)
{
    auto* friends = qobject_cast<FriendManagerController*>(app.home()->friendManager());
    if (!friends || !friends->friendList())
        return nullptr;
    for (ZETFriendItem* item : friends->friendList()->items())
        if (item->tid == tid)
            return item;
    return nullptr;
}

// The 好友 tab and the user's own template there: its friend page on top.
inline void openOwnFriendPage(test::AppScenario& app)
{
    app.tap(app.home()->btnUserManager);
    ZETFriendItem* own = friendItem(app, -1);
    ASSERT_NE(own, nullptr);
    app.tap(own->viewTap);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("FriendDetailController")));
}

} // namespace steps
