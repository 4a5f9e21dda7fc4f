/*
 * Checks three forms' entry rules and a small order store. The rules are static functions that
 * return an alert text, or an empty one when the entry passes, so a table drives them without a
 * window; a later test taps the real buttons to show that the pages put the same texts on screen.
 * The order store is used through static calls as well: tracks are added under an order
 * identifier, saved to a property list, loaded again and taken out one at a time. Its tests run
 * inside a temporary home, which has to exist before the first load.
 */
#include "account/OrderRemindManager.h"
#include "account/pages/LoginController.h"
#include "account/pages/RegistController.h"
#include "core/Global.h"
#include "platform/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "shell/PushBaseController.h"
#include "shell/UITextFieldEx.h"
#include "tests/support/Dialogs.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One row of the rule table. The "find" rows leave password empty because check() passes nothing
// but first for them.
struct FormCase
{
    const char* form; // "login", "regist" or "find" (the forgotten-password dialog)
    QString first;    // name or address
    QString password;
    QString said;     // the alert, empty when the entry passes
};

// The last return takes every form that is neither "login" nor "regist", so a misspelt form is
// measured against the forgotten-password rule instead of being reported.
QString check(const FormCase& c)
{
    const QString form = QString::fromLatin1(c.form);
    if (form == QLatin1String("login"))
        return LoginController::loginError(c.first, c.password);
    if (form == QLatin1String("regist"))
        return RegistController::registError(c.first, c.password);
    return LoginController::findPasswordError(c.first);
}

} // namespace

TEST(LegacyForms, EveryRuleGivesItsAlertInOrder)
{
    // Compared as a whole, so the line break and the double spaces count. Five rows share it, one
    // for each character that the text lists.
    const QString special = QStringLiteral("密码不能含有以下特殊符号:\n^  ,  &  %  \"");
    // Where a row breaks two rules, the expected text is that of the rule checked first: "1234&"
    // has five characters and a refused one, and the length alert wins. The row with " amy " and
    // "123456" marks the limits that pass, exactly six characters and a name with spaces around
    // it.
    const QList<FormCase> cases = {
        {"login", "", "secret1", "用户名不能为空"},
        {"login", "   ", "secret1", "用户名不能为空"},
        {"login", "", "", "用户名不能为空"}, // the name is checked first
        {"login", "amy", "", "密码不能为空"},
        {"login", "amy", "12345", "密码不能少度少于6位"},
        {"login", "amy", "1234&", "密码不能少度少于6位"}, // length before characters
        {"login", "amy", "abc&def", "您的密码存在特殊字符，\n请与我们客服联系，谢谢！"},
        {"login", " amy ", "123456", ""},
        {"login", "amy", "a^,%\"b1", ""}, // only "&" is refused at login
        {"regist", "", "123456", "请输入邮箱！"},
        {"regist", "amy", "123456", "邮箱格式不正确！"},
        {"regist", "amy@example", "123456", "邮箱格式不正确！"},
        {"regist", "amy@example.comcomc", "123456", "邮箱格式不正确！"}, // the last part has 2 to 6
        {"regist", "amy@example.com", "12345", "密码长度小于6位！"},
        {"regist", "amy@example.com", "abc^def", special},
        {"regist", "amy@example.com", "abc,def", special},
        {"regist", "amy@example.com", "abc&def", special},
        {"regist", "amy@example.com", "abc%def", special},
        {"regist", "amy@example.com", "abc\"def", special},
        {"regist", "a.m+y-1@mail.example.cn", "abcdef", ""},
        {"regist", "amy_1@ex-ample.museum", "abcdef", ""},
        {"find", "", "", "请输入邮箱"},
        {"find", "amy@@example.com", "", "邮箱格式不正确"},
        {"find", "amy example@x.com", "", "邮箱格式不正确"},
        {"find", "amy@example.com", "", ""},
    };
    // A null and an empty QString compare equal, so a rule may return either for an entry that
    // passes. EXPECT keeps the loop going after a failed row, and the message then names that row.
    for (const FormCase& c : cases)
        EXPECT_EQ(check(c), c.said) << c.form << " " << c.first.toStdString() << " / " << c.password.toStdString();
}

// The home is a member, so it is constructed before SetUp() runs and the first loadOrder() already
// finds it in place.
class OrderStore : public ::testing::Test
{
protected:
    void SetUp() override { OrderRemindManager::loadOrder(); }
    test::TempHome home;
};

TEST_F(OrderStore, OrdersAreWrittenReadBackAndTheFileGoesWhenEmpty)
{
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 4711;
    track->trkName = QStringLiteral("春天里");
    track->artName = QStringLiteral("某人");
    OrderRemindManager::addObjectForKey_orderID(track, QStringLiteral("A-1"));
    OrderRemindManager::addObjectForKey_orderID(nullptr, QStringLiteral("A-2"));
    OrderRemindManager::addObjectForKey_orderID(track, QString());
    EXPECT_EQ(OrderRemindManager::count(), 1) << "nothing is kept without a track or an identifier";
    ASSERT_TRUE(OrderRemindManager::doSaveOrder());

    const QString path = OrderRemindManager::filePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/VornKepSetup_Caches/Local/orderRemind.json"))) << path.toStdString();
    // Read past the manager, straight from the file, to pin the stored format: a map from order
    // identifier to the track's toRingJson().
    const QVariantMap stored = plat::PropertyList::readFile(path).toMap();
    ASSERT_EQ(stored.keys(), QStringList{QStringLiteral("A-1")});
    EXPECT_EQ(stored.value(QStringLiteral("A-1")).toMap(), track->toRingJson());

    // Without this load the lookup could be answered from the map filled above, and the fields
    // compared below would not have been through the file.
    OrderRemindManager::loadOrder();
    // A lookup also removes the entry, so its result has to be kept. The second lookup below gives
    // null, and the map, which held one order, is empty for the next save.
    const TrackInfoPtr back = OrderRemindManager::getTrkWithOrderID(QStringLiteral("A-1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->trkID, 4711);
    EXPECT_EQ(back->trkName, track->trkName);
    EXPECT_EQ(back->artName, track->artName);
    EXPECT_FALSE(OrderRemindManager::getTrkWithOrderID(QStringLiteral("A-1"))) << "taken out";

    // Saving an empty map still reports success although no file remains, and loading without a
    // file is an ordinary start with no orders.
    ASSERT_TRUE(OrderRemindManager::doSaveOrder());
    EXPECT_FALSE(QFile::exists(path)) << "an empty map deletes the file";
    OrderRemindManager::loadOrder();
    EXPECT_EQ(OrderRemindManager::count(), 0);
}

TEST_F(OrderStore, AnUnreadableFileIsKeptAsideAndBadEntriesAreSkipped)
{
    const QString path = OrderRemindManager::filePath();
    // A default track supplies the usual fields and the identifier is set to 7. The other entry
    // holds a text where a map belongs; it must be dropped without taking its neighbour along,
    // hence a count of 1 out of 2.
    QVariantMap good = TrackInfo().toRingJson();
    good.insert(QStringLiteral("objid"), 7);
    ASSERT_TRUE(plat::PropertyList::writeFile(path, QVariantMap{{QStringLiteral("ok"), good},
                                                                 {QStringLiteral("bad"), QStringLiteral("text")}}));
    OrderRemindManager::loadOrder();
    EXPECT_EQ(OrderRemindManager::count(), 1);
    EXPECT_TRUE(OrderRemindManager::getTrkWithOrderID(QStringLiteral("ok")));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a property list");
    // Closed before the load, as the written text could otherwise still sit in the buffer.
    file.close();
    OrderRemindManager::loadOrder();
    EXPECT_EQ(OrderRemindManager::count(), 0);
    // The unreadable content stays available under the new name, while the old path is free for
    // the next save.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(LegacyFormPages, TheLoginFormFlipsToTheRegistrationFormAndBothAlert)
{
    test::TempHome home;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = test::PageStackWindow::open(window);
    ASSERT_NE(stack, nullptr);
    auto* login = new LoginController;
    stack->doPushViewController_animated(login, false);
    // The push may finish later, so the page is waited for; taps sent earlier could miss it.
    ASSERT_TRUE(test::waitUntil([&] { return stack->currentController() == login; }));
    test::renderToPng(window.get(), QStringLiteral("account-login-form"));

    login->txtUserName->setText(QStringLiteral("amy"));
    login->txtPassword->setText(QStringLiteral("123"));
    test::tapCenter(login->btnLogin);
    EXPECT_TRUE(test::alertSays(QStringLiteral("密码不能少度少于6位")));
    // Dismissed without animation, so that neither the next tap nor the next look at the top alert
    // meets this one.
    test::topAlert()->dismissAnimated(false);

    test::tapCenter(login->btnRegist);
    RegistController* regist = login->registController;
    // The registration form is reached through the login page's own field, and its state is read
    // from the visibility of its view, not from the page stack.
    ASSERT_TRUE(regist->view()->isVisible());
    // The "amy" typed into the login form is not carried over.
    EXPECT_TRUE(regist->txtEmail->text().isEmpty());
    test::tapCenter(regist->btnRegist);
    EXPECT_TRUE(test::alertSays(QStringLiteral("请输入邮箱！")));
    test::topAlert()->dismissAnimated(false);
    regist->txtEmail->setText(QStringLiteral("amy@example.com"));
    test::renderToPng(window.get(), QStringLiteral("account-regist-form"));
    test::tapCenter(regist->btnLogin);
    EXPECT_FALSE(regist->view()->isVisible());
    test::PageStackWindow::close(window, stack);
}
