/*
 * These tests run the whole app against a test server: they start logged in, open the profile page
 * through the user entry, and change the picture, the nickname or the phone number as a user
 * would. After each change they wait for the command to reach the server, then compare the notice,
 * the page, the local user and what the server stored. Sheets, alerts and the album picker are
 * found by searching all widgets of the application for one that is showing. The app's clock moves
 * through app.advance(), which is how notices expire and countdowns run.
 */
#include "tests/account/AccountScenario.h"

#include "account/pages/BindViewController.h"
#include "account/pages/UserCenterController.h"
#include "core/UserManager.h"
#include "navigation/MainViewController.h"
#include "navigation/PictureHomeController.h"
#include "navigation/RootViewController.h"
#include "platform/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/ScrollView.h"
#include "shell/InputAlertView.h"
#include "shell/UITextFieldEx.h"
#include "shell/ZETActionSheet.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

using account::AccountScenario;
using test::waitUntil;

namespace {

// A camera-sized photo whose JPEG takes a few megabytes.
QString writePhoto(const QString& folder, QSize* size)
{
    // Writes the photo into the given folder, which must exist, and reports its size through the
    // pointer, which must not be null.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    // The fixed seed gives the same noise in each run. Random pixels hardly compress, which is
    // what makes 1600 by 1200 of them take megabytes as JPEG.
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    const QString path = folder + QStringLiteral("/photo.jpg");
    photo.save(path, "JPG", 95);
    *size = photo.size();
    return path;
}

// Taps the button with this title on a sheet that is showing, and returns false when there is
// none. Sheets that are not showing are skipped, since they can still be among the widgets. It
// returns right after the tap, because the tap may change the widgets being searched.
bool tapSheet(const QString& title)
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* sheet = qobject_cast<ZETActionSheet*>(w);
        if (!sheet || !sheet->isShowing())
            continue;
        for (plat::Button* b : sheet->buttons())
            if (b->title() == title) {
                b->sendTap();
                return true;
            }
    }
    return false;
}

// The album picker while it takes a tap.
plat::PhotoAlbumView* albumPicker()
{
    // Lets pending events run first, so a picker just opened is found and one just closed is not.
    // The tests also wait for a null result here to see that the picker has gone.
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::allWidgets())
        if (auto* album = qobject_cast<plat::PhotoAlbumView*>(w);
            album && album->isVisible() && album->isUserInteractionEnabled())
            return album;
    return nullptr;
}

// Finds the cell by file name alone, so a different spelling of the folder does not matter. Cells
// and files share their order, and an index without a cell gives null, as an unknown file does.
plat::Button* albumCell(plat::PhotoAlbumView* album, const QString& file)
{
    const QStringList files = album->files();
    for (int i = 0; i < files.size(); ++i)
        if (QFileInfo(files.at(i)).fileName() == QFileInfo(file).fileName())
            return album->cells().value(i);
    return nullptr;
}

// The input alert now on the screen, or null; hidden ones are passed over.
InputAlertView* inputAlert()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = qobject_cast<InputAlertView*>(w); alert && alert->isVisible())
            return alert;
    return nullptr;
}

class UserCenter : public AccountScenario
{
protected:
    // Returns null when another page is on top, so callers check the result before using it.
    UserCenterController* openProfile()
    {
        tapUserEntry();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
        return qobject_cast<UserCenterController*>(app.topPage());
    }

    // The first log line for the command, or an empty string. The tabs on both sides make it match
    // a whole field, so a command whose name is only part of another's is not mistaken for it.
    QString logged(const QString& command) const
    {
        for (const QString& line : app.requestLog())
            if (line.contains(QLatin1Char('\t') + command + QLatin1Char('\t')))
                return line;
        return QString();
    }
};

} // namespace

// Follows one picture and one nickname to the server, into the local copy and the side menu, and
// back again after a restart without that copy.
TEST_F(UserCenter, APhotoAndANicknameReachTheServerAndComeBackAfterARelaunch)
{
    start(true);
    QSize photoSize;
    const QString photo = writePhoto(plat::ImagePicker::picturesFolder(), &photoSize);
    // 2 << 20 is 2097152 bytes, so the photo is certain to be over two megabytes.
    ASSERT_GT(QFileInfo(photo).size(), 2 << 20) << "a photo of a few megabytes";

    // Remembered before the page opens, because the page sets it to 0 while it is up and has to
    // put it back on leaving.
    const int category = Global::getCurrentSetupCategory();
    UserCenterController* page = openProfile();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 0) << "none while the page is up";
    EXPECT_EQ(page->lblName->text(), QStringLiteral("我"));
    EXPECT_EQ(page->lblPhone->text(), QStringLiteral("13900001234"));
    EXPECT_TRUE(page->btnBindTel->isHidden()) << "this edition shows the number, never the bind button";
    EXPECT_EQ(page->imgIcon->imageName(), QStringLiteral("icon_0.png"));
    test::renderToPng(app.window(), QStringLiteral("account-user-center"));

    // The album's photo is sent as JPEG in 76-character Base64 lines.
    app.tap(page->btnEdit);
    ASSERT_TRUE(tapSheet(UserCenterController::kAlbum));
    plat::PhotoAlbumView* album = albumPicker();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->files().size(), 4) << "the phone's three pictures and the photo";
    EXPECT_EQ(album->frame(), app.window()->bounds()) << "inside the window, over all of it";
    test::renderToPng(app.window(), QStringLiteral("account-album-picker"));
    plat::Button* cell = albumCell(album, photo);
    ASSERT_NE(cell, nullptr);
    app.tap(cell);
    // A few megabytes encoded and sent: slow on a busy machine.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_userinfo"), 1, 120000));
    EXPECT_TRUE(toastSays(QStringLiteral("头像已保存")));
    EXPECT_TRUE(waitUntil([] { return albumPicker() == nullptr; })) << "the picker closed";
    // The notice runs on the app's clock, so moving that on by two seconds is what ends it.
    app.advance(2000);
    EXPECT_TRUE(waitUntil([] { return toastText().isEmpty(); })) << "the notice leaves on time";
    // The request says png although the picture is sent as JPEG, so the real format is read from
    // the server's stored file below.
    EXPECT_TRUE(logged(QStringLiteral("set_userinfo")).contains(QStringLiteral("picformat=png")));
    QDir heads(app.server().dataDir() + QStringLiteral("/heads"));
    const QStringList stored = heads.entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    QImageReader serverCopy(heads.filePath(stored.first()));
    EXPECT_EQ(QString::fromLatin1(serverCopy.format()), QStringLiteral("jpeg"));
    EXPECT_EQ(serverCopy.size(), photoSize);
    // The full size must turn up in the local file and on the page too, which shows that the
    // picture was not scaled down on the way.
    EXPECT_EQ(QImage(UserManager::iconFilePath()).size(), photoSize);
    EXPECT_EQ(page->imgIcon->image().size(), photoSize);
    EXPECT_FALSE(Global::getUserInfo()->picpath().isEmpty());

    // The nickname row.
    app.tap(page->btnNickname);
    InputAlertView* alert = inputAlert();
    ASSERT_NE(alert, nullptr);
    // The alert gives its field the focus a little later, and typing before that would be lost.
    ASSERT_TRUE(waitUntil([&] { return alert->txtField()->isFirstResponder(); }));
    // The "&" has to survive the trip to the server; the name is compared again after the restart.
    type(alert->txtField(), QStringLiteral("小明&朋友"));
    app.tap(alert->btnDetermine);
    // The count includes the picture's request, so the nickname's is the second one.
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_userinfo"), 2));
    EXPECT_TRUE(toastSays(QStringLiteral("昵称已保存")));
    EXPECT_EQ(page->lblNickname->text(), QStringLiteral("小明&朋友"));
    test::renderToPng(app.window(), QStringLiteral("account-user-center-photo"));

    app.tap(page->btnBack);
    ASSERT_TRUE(waitUntil([&] { return app.topPage() == app.hub()->getMenuController(); }));
    EXPECT_EQ(Global::getCurrentSetupCategory(), category) << "the setup category comes back";
    auto* menu = qobject_cast<AccountHomeController*>(app.hub()->getMenuController()->leftViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->imgAccountIcon->image().size(), photoSize) << "the side menu's header shows the new picture";
    EXPECT_EQ(menu->lblAccountPhone->text(), QStringLiteral("13900001234"));
    test::renderToPng(app.window(), QStringLiteral("account-side-menu-header"));

    // Without the local copy, the picture comes from the server.
    QFile::remove(UserManager::iconFilePath());
    // The pages from before the restart are gone, so the old page pointer must not be used until
    // it is fetched again below.
    ASSERT_TRUE(app.relaunch());
    app.advance(1); // the push token
    // The login and the picture arrive separately, so each gets its own wait; the picture can only
    // be asked for once there is a user.
    ASSERT_TRUE(waitUntil([] { return Global::isLogined() && Global::getUserInfo(); }, 30000));
    ASSERT_TRUE(waitUntil([] { return !Global::getUserInfo()->IMG().isNull(); }, 30000));
    EXPECT_EQ(Global::getUserInfo()->IMG().size(), photoSize);
    EXPECT_EQ(Global::getUserInfo()->nickname(), QStringLiteral("小明&朋友"));
    page = openProfile();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->imgIcon->image().size(), photoSize);
    EXPECT_EQ(page->lblNickname->text(), QStringLiteral("小明&朋友"));
}

// Tries the ways out first, the cancelled album, the missing camera and the cancelled system
// pictures, and checks that nothing was sent. Only then does it choose a picture, so the request
// it waits for is the first one.
TEST_F(UserCenter, ASystemPictureIsSentAsJpgAndACancelledPickerSendsNothing)
{
    start(true);
    UserCenterController* page = openProfile();
    ASSERT_NE(page, nullptr);
    app.tap(page->btnEdit);
    ASSERT_TRUE(tapSheet(UserCenterController::kAlbum));
    plat::PhotoAlbumView* album = albumPicker();
    ASSERT_NE(album, nullptr);
    app.tap(album->btnCancel);
    EXPECT_TRUE(waitUntil([] { return albumPicker() == nullptr; }));
    // Moves the clock on, so a request sent with a delay would show up in the count.
    app.advance(1000);
    EXPECT_EQ(app.commandCount(QStringLiteral("set_userinfo")), 0);
    EXPECT_EQ(app.topPage(), page);
    app.tap(page->btnEdit);
    ASSERT_TRUE(tapSheet(UserCenterController::kCamera));
    EXPECT_TRUE(toastSays(QStringLiteral("照相功能无法使用")));

    app.tap(page->btnEdit);
    ASSERT_TRUE(tapSheet(UserCenterController::kSystemIcon));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PictureHomeController")));
    auto* picker = qobject_cast<PictureHomeController*>(app.topPage());
    ASSERT_NE(picker, nullptr);
    app.tap(picker->btnCancel);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
    app.advance(1000);
    EXPECT_EQ(app.commandCount(QStringLiteral("set_userinfo")), 0);

    app.tap(page->btnEdit);
    ASSERT_TRUE(tapSheet(UserCenterController::kSystemIcon));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PictureHomeController")));
    plat::Button* third = nullptr;
    // The pictures are told apart by their button's tag, so the order in which the children are
    // found does not matter.
    for (plat::Button* b : picker->_scrollBody->contentView()->findChildren<plat::Button*>())
        if (b->tag() == 3)
            third = b;
    ASSERT_NE(third, nullptr);
    app.tap(third);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("set_userinfo")));
    EXPECT_TRUE(toastSays(QStringLiteral("头像已保存")));
    // A system picture is announced as jpg, where the album's photo is announced as png.
    EXPECT_TRUE(logged(QStringLiteral("set_userinfo")).contains(QStringLiteral("picformat=jpg")));
    EXPECT_TRUE(QFile::exists(UserManager::iconFilePath()));
}

// Goes through the rebinding page from the code request to the new login, and ends on the same
// profile page with the new number.
TEST_F(UserCenter, TheRebindPageBindsANewNumberAndTheHeaderShowsIt)
{
    start(true);
    UserCenterController* page = openProfile();
    ASSERT_NE(page, nullptr);
    app.tap(page->btnRebind);
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("BindViewController")));
    auto* bind = qobject_cast<BindViewController*>(app.topPage());
    ASSERT_NE(bind, nullptr);
    EXPECT_TRUE(bind->hasBack());
    EXPECT_EQ(bind->lblTopTitle->text(), QStringLiteral("重新注册"));
    EXPECT_EQ(bind->txtPhone->text(), QStringLiteral("13900001234")) << "the user's own 11-digit number";

    const QString mobile = QStringLiteral("13700137000");
    type(bind->txtPhone, mobile);
    app.tap(bind->btnGetCode);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("send_vcode")));
    // The countdown starts only when the server has answered, so this waits for its first title.
    ASSERT_TRUE(waitUntil([&] { return bind->btnGetCode->currentTitle() == QStringLiteral("再次获取（60秒）"); }, 20000));
    EXPECT_TRUE(toastSays(QStringLiteral("验证码发送成功")));
    app.advance(3000);
    // Three seconds on the app's clock take the countdown from 60 to 57.
    EXPECT_EQ(bind->btnGetCode->currentTitle(), QStringLiteral("再次获取（57秒）"));
    test::renderToPng(app.window(), QStringLiteral("account-bind-countdown"));

    // The app has already logged in at the start, so the new login is recognised by the count
    // going up by one.
    const int logins = app.commandCount(QStringLiteral("login"));
    type(bind->txtCode, smsCode(mobile));
    app.tap(bind->btnOk);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login"), logins + 1));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("UserCenterController")));
    EXPECT_TRUE(toastSays(QStringLiteral("绑定成功")));
    // The profile page stayed on the stack under the rebinding page, so the pointer is still good
    // and its label must have changed.
    EXPECT_EQ(page->lblPhone->text(), mobile);
}
