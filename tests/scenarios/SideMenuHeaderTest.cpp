// The side menu's account header follows the user record while the menu is
// open: a number bound on a page pushed from the menu shows on the way back.

#include "account/pages/CheckTelController.h"
#include "shell/UITextFieldEx.h"
#include "tests/account/AccountScenario.h"
#include "tests/support/RenderToPng.h"

namespace {

class SideMenuHeader : public account::AccountScenario
{
};

TEST_F(SideMenuHeader, ShowsANumberBoundFromTheMenuAtOnce)
{
    const QString mobile = QStringLiteral("13800138000");
    start();
    ASSERT_NE(Global::getUserInfo()->istruemobile(), 1);
    tapUserEntry();
    auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->lblAccountPhone->text(), QStringLiteral("未验证"));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CheckTelController")));
    auto* page = qobject_cast<CheckTelController*>(app.topPage());
    ASSERT_NE(page, nullptr);

    type(page->txtPhone, mobile);
    app.tap(page->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    ASSERT_TRUE(test::waitUntil([&] { return page->txtCode->isEnabled(); }, 20000));
    const QString code = smsCode(mobile);
    ASSERT_EQ(code.size(), 6);
    type(page->txtCode, code);
    const int logins = app.commandCount(QStringLiteral("login"));
    app.tap(page->btnOk);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), logins + 1));
    ASSERT_TRUE(test::waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }, 20000));
    ASSERT_EQ(Global::getUserInfo()->istruemobile(), 1);

    // Back on the open menu, before anything closes or opens it again.
    EXPECT_TRUE(app.hub()->getMenuController()->menuFlag() & QzMenuController::ShowingLeft);
    EXPECT_EQ(menu->lblAccountPhone->text(), mobile);
    test::renderToPng(app.window(), QStringLiteral("side-menu-header-after-binding"));
}

} // namespace
