/*
 * Shows the user's picture, number and nickname and lets the picture and the nickname be changed.
 * Both changes take the same path: a network check, a sheet or an alert, then a set_userinfo
 * request whose reply returns through CMDCallback_data_cmd. The new value waits in _lastSelImg or
 * _pendingNickname meanwhile, and the local user is altered only when the reply carries code 1;
 * loadData then redraws the page from that user. Binding a number is left to other pages, which
 * are handed loadData as their action.
 */
#include "account/pages/UserCenterController.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"
#include "platform/AtomicFile.h"
#include "platform/ImageBytes.h"
#include "platform/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"
#include "shell/ZETActionSheet.h"

#include <QDir>
#include <QFileInfo>

using namespace plat;

namespace {

const QString kMenuPage = QStringLiteral("系统设置/个人中心/个人菜单");

} // namespace

UserCenterController::UserCenterController(QObject* parent) : PageBase(parent) {}

UserCenterController::~UserCenterController()
{
    // Both requests were given this page to answer to, so they are cancelled before it is gone.
    if (_cmdSetUserInfo)
        _cmdSetUserInfo->cancelConnect();
    if (_cmdSetNickname)
        _cmdSetNickname->cancelConnect();
}

// Gives the picture as Base64 text with a line break after each full 76 characters. A text of 100
// becomes 76, a break and 24; one of 152 becomes two lines, each ended by a break.
QString UserCenterController::headpicText(const QImage& picture)
{
    const QByteArray text = ImageBytes::encode(picture, "JPG", 100).toBase64();
    QByteArray out;
    // Room for the text and its breaks, one per full 76 characters, so the appends need not grow
    // the buffer.
    out.reserve(text.size() + text.size() / 76 + 1);
    for (qsizetype i = 0; i < text.size(); i += 76) {
        out.append(text.mid(i, 76));
        if (i + 76 <= text.size())
            out.append('\n');
    }
    return QString::fromLatin1(out);
}

void UserCenterController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::buildTitled(this, QStringLiteral("个人中心"), [this] { popBack(); });
    View* v = view();

    auto* header = new View(v, QRectF(10, 60, 300, 100));
    header->setBackgroundColor(QColor(255, 255, 255, 230));
    header->setCornerRadius(8);
    imgIcon = new ImageView(header, QRectF(12, 12, 76, 76));
    imgIcon->setCornerRadius(6);
    // Lies exactly over the picture, so a click on the picture opens the sheet.
    btnEdit = new Button(header, QRectF(12, 12, 76, 76));
    btnEdit->addTarget(Action::of(this, &UserCenterController::onEdit));
    lblName = new Label(header, QRectF(102, 16, 186, 22));
    lblName->setFont(Fonts::bold(17));
    lblName->setTextColor(QColor(40, 40, 40));
    lblPhone = new Label(header, QRectF(102, 44, 186, 20));
    lblPhone->setFont(Fonts::system(15));
    lblPhone->setTextColor(QColor(90, 90, 90));
    // Shares its place with lblPhone; loadData decides which of the two is seen.
    btnBindTel = new Button(header, QRectF(102, 42, 110, 28));
    btnBindTel->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
    btnBindTel->setBackgroundCaps(10, 10);
    btnBindTel->setTitle(QStringLiteral("绑定手机号"));
    btnBindTel->setTitleColor(Qt::white);
    btnBindTel->setFont(Fonts::system(14));
    btnBindTel->addTarget(Action::of(this, &UserCenterController::onBindTelClick));
    btnRebind = new Button(header, QRectF(102, 70, 186, 22));
    btnRebind->addTarget(Action::of(this, &UserCenterController::onRebindClick));
    lblRebindTip = new Label(btnRebind, QRectF(0, 0, 186, 22));
    lblRebindTip->setFont(Fonts::system(13));
    lblRebindTip->setTextColor(QColor(42, 111, 176));
    lblRebindTip->setText(QStringLiteral("重新绑定手机号"));

    auto* row = new View(v, QRectF(10, 172, 300, 44));
    row->setBackgroundColor(QColor(255, 255, 255, 230));
    row->setCornerRadius(8);
    auto* caption = new Label(row, QRectF(12, 11, 60, 22));
    caption->setFont(Fonts::system(15));
    caption->setTextColor(QColor(90, 90, 90));
    caption->setText(QStringLiteral("昵称"));
    lblNickname = new Label(row, QRectF(72, 11, 160, 22));
    lblNickname->setFont(Fonts::system(15));
    lblNickname->setTextColor(QColor(40, 40, 40));
    btnNickname = new Button(row, QRectF(232, 7, 60, 30));
    btnNickname->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
    btnNickname->setBackgroundCaps(10, 10);
    btnNickname->setTitle(QStringLiteral("修改"));
    btnNickname->setTitleColor(Qt::white);
    btnNickname->setFont(Fonts::system(14));
    btnNickname->addTarget(Action::of(this, &UserCenterController::onNicknameClick));
}

void UserCenterController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("系统设置/个人中心"));
    // None while the page is up; what it found goes back when the stack lets it go.
    _category.set(0);
}

void UserCenterController::didMoveToParentViewController(plat::ViewController* parent)
{
    PageBase::didMoveToParentViewController(parent);
    // A null parent means the page was taken out of its container. A move to another parent leaves
    // the category as it is.
    if (!parent)
        _category.giveBack();
}

void UserCenterController::bindData_action(const Action& action)
{
    _callerAction = action;
    // This comes first because loadData asks for the view, and the two buttons below exist only
    // once viewDidLoad has run.
    loadData();
    // With a valid action the page only displays: neither the picture nor the nickname can be
    // edited.
    btnEdit->setEnabled(!action.isValid());
    btnNickname->setEnabled(!action.isValid());
}

// Redraws from the current user and copes with none: the default picture, "未验证" as the number and
// an empty nickname.
void UserCenterController::loadData()
{
    // Called for its effect: the labels used below are made in viewDidLoad, and bindData_action
    // may come before the page was shown.
    view();
    const auto user = Global::getUserInfo();
    lblName->setText(QStringLiteral("我"));
    const QImage picture = user ? user->IMG() : QImage();
    if (picture.isNull())
        imgIcon->setImageNamed(QStringLiteral("icon_0.png"));
    else
        imgIcon->setImage(QPixmap::fromImage(picture));
    // Only the value 1 counts as verified; with another value the number is not shown, even if the
    // user has one.
    const bool verified = user && user->istruemobile() == 1;
    lblPhone->setText(verified ? user->mobile() : QStringLiteral("未验证"));
    const int edition = Global::currentTarget();
    // In editions 3 and 5 an unverified user gets the bind button in place of the number. In the
    // others the label always stays, reading "未验证" if need be, and the button is hidden.
    if (edition == 3 || edition == 5) {
        lblPhone->setHidden(!verified);
        btnBindTel->setHidden(verified);
    } else {
        lblPhone->setHidden(false);
        btnBindTel->setHidden(true);
    }
    lblNickname->setText(user ? user->nickname() : QString());
}

// Shows the reason itself before returning false, so the callers simply stop. The notice tells a
// network barred by the WiFi-only setting from being offline.
bool UserCenterController::networkUsable()
{
    if (setUtil::canConnectNet())
        return true;
    showLoading_noticeDetail_autoHidde(false, setUtil::isOnly3G() ? QStringLiteral("当前网络处于2G/3G状态,只在WiFi下使用")
                                                                 : QStringLiteral("当前处于离线状态"),
                                       true);
    return false;
}

void UserCenterController::onEdit()
{
    if (!networkUsable())
        return;
    auto* sheet = new ZETActionSheet(QString(), this, QStringLiteral("取消"), {kSystemIcon, kAlbum, kCamera});
    sheet->show();
    Global::trackPageview(kMenuPage);
}

void UserCenterController::actionSheet_clickedButtonTitle(QObject*, const QString& title)
{
    // Cancel ends here, as does a title that is not one of the three sources.
    if (title != kSystemIcon && title != kAlbum && title != kCamera)
        return;
    Global::trackPageview(kMenuPage + QStringLiteral("/修改个人资料"));
    if (title == kSystemIcon) {
        _isSysIcon = true;
        // The choice arrives later in onSystemIconChanged, which uploads it as "jpg"; pictures
        // from the album or the camera go out as "png".
        IRootPage::_root()->pickBuiltInPicture(this, [this](const QImage& picture) { onSystemIconChanged(picture); });
        return;
    }
    const auto source = title == kAlbum ? ImagePicker::SourceType::PhotoLibrary : ImagePicker::SourceType::Camera;
    if (!ImagePicker::isSourceTypeAvailable(source)) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("照相功能无法使用"), true);
        return;
    }
    _isSysIcon = false;
    ImagePicker::pick(source, this,
                      [this](const QImage& picture) { imagePickerController_didFinishPickingImage(picture); });
}

void UserCenterController::onSystemIconChanged(const QImage& picture)
{
    // A null picture counts as no choice: nothing is sent and the last picture is kept.
    if (picture.isNull())
        return;
    _lastSelImg = picture;
    uploadPicture(QStringLiteral("jpg"));
}

void UserCenterController::imagePickerController_didFinishPickingImage(const QImage& picture)
{
    if (picture.isNull()) {
        _isSysIcon = false;
        return;
    }
    // Kept until the reply, when onPictureReply puts it into the user and the icon file.
    _lastSelImg = picture;
    uploadPicture(QStringLiteral("png"));
}

// The request carries the other user data along with the picture, so the current values are sent
// again; without a user they are 0 and empty strings.
void UserCenterController::uploadPicture(const QString& picformat)
{
    const auto user = Global::getUserInfo();
    // An upload still under way is cancelled first, so _lastSelImg is the picture that the awaited
    // reply speaks of.
    if (_cmdSetUserInfo)
        _cmdSetUserInfo->cancelConnect();
    _cmdSetUserInfo =
        CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
            this, user ? user->istruemobile() : 0, user ? user->nickname() : QString(),
            user ? user->email() : QString(), user ? user->mobile() : QString(), 21, headpicText(_lastSelImg),
            picformat, false, false);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在保存头像"), true);
}

void UserCenterController::onNicknameClick()
{
    if (!networkUsable())
        return;
    auto* alert = new InputAlertView(QStringLiteral("请输入新的昵称"), this, QStringLiteral("取消"), QStringLiteral("确定"));
    alert->show();
    // The field starts with the present nickname, ready to be amended.
    if (const auto user = Global::getUserInfo())
        alert->txtField()->setText(user->nickname());
}

void UserCenterController::inputAlertView_clickedButtonWithTitle(InputAlertView* alert, const QString& title)
{
    if (title != QStringLiteral("确定"))
        return;
    // Trimmed before the test, so a name of blanks counts as empty and " abc " is saved as "abc".
    const QString nickname = alert->txtField()->text().trimmed();
    if (nickname.isEmpty()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("昵称不能为空"), true);
        return;
    }
    const auto user = Global::getUserInfo();
    if (_cmdSetNickname)
        _cmdSetNickname->cancelConnect();
    // The success branch takes the name from here, not from the reply.
    _pendingNickname = nickname;
    // The same command as for the picture, but with the picture and its format left empty.
    _cmdSetNickname =
        CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
            this, user ? user->istruemobile() : 0, nickname, user ? user->email() : QString(),
            user ? user->mobile() : QString(), 21, QString(), QString(), false, false);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在保存昵称"), true);
}

void UserCenterController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // The deletion waits for the event loop, so the pointer can still be compared below. It comes
    // before the command test so that requests of other commands are released too.
    request->deleteLater();
    if (cmd != QLatin1String("set_userinfo"))
        return;
    unlockView();
    hiddeLoad_anyway();
    // A reply that is not a map becomes an empty one, whose code reads as 0; a broken answer thus
    // ends in the same failure notice as a refusal.
    const QVariantMap reply = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    const bool ok = reply.value(QStringLiteral("code")).toInt() == 1;
    // Both requests use the same command, so only the pointer tells them apart. The member is
    // cleared before its handler runs, as the request is no longer under way.
    if (request == _cmdSetNickname) {
        _cmdSetNickname.clear();
        onNicknameReply(ok);
    } else if (request == _cmdSetUserInfo) {
        _cmdSetUserInfo.clear();
        onPictureReply(ok, reply);
    }
}

void UserCenterController::onPictureReply(bool ok, const QVariantMap& reply)
{
    if (!ok) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("头像保存失败"), true);
        return;
    }
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("头像已保存"), true);
    if (const auto user = Global::getUserInfo()) {
        user->setIMG(_lastSelImg);
        const QVariant info = reply.value(QStringLiteral("data"));
        // The stored path changes only if the reply brings a map under "data"; otherwise the old
        // one stays.
        if (info.typeId() == QMetaType::QVariantMap)
            user->setPicpath(info.toMap().value(QStringLiteral("picpath")).toString());
    }
    // The folder must exist before the file can be written; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(UserManager::iconFilePath()).path());
    AtomicFile::write(UserManager::iconFilePath(), ImageBytes::encode(_lastSelImg, "PNG"));
    // The user was updated above, so this page now draws the new picture; the root page's table is
    // refreshed separately.
    loadData();
    IRootPage::_root()->refreshTableView();
}

void UserCenterController::onNicknameReply(bool ok)
{
    if (!ok) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("昵称保存失败"), true);
        return;
    }
    // Set before loadData, which reads the nickname back from the user.
    if (const auto user = Global::getUserInfo())
        user->setNickname(_pendingNickname);
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("昵称已保存"), true);
    loadData();
}

void UserCenterController::onBindTelClick()
{
    // loadData goes along as the action, so that running it brings a newly verified number onto
    // this page.
    IRootPage::_root()->gotoCheckTel_action(Action::of(this, &UserCenterController::loadData));
}

void UserCenterController::onRebindClick()
{
    IRootPage::_root()->gotoBindController_action(Action::of(this, &UserCenterController::loadData));
}

// Returns to the first of four pages that exists, tried in this order, and not simply to the one
// below. If both PageRingDIY and RingListController are there, the first wins; the ordinary step
// back is taken only when none of the four is found.
void UserCenterController::popBack()
{
    // A picture upload still running is given up on leaving, so its reply does not reach a page
    // that was left.
    if (_cmdSetUserInfo)
        _cmdSetUserInfo->cancelConnect();
    _cmdSetUserInfo.clear();
    IRootPage* hub = IRootPage::_root();
    if (hub->isControllerExist(QStringLiteral("PageRingDIY")))
        hub->popToDiy();
    else if (hub->isControllerExist(QStringLiteral("RingListController")))
        hub->popToRingList();
    else if (hub->isControllerExist(QStringLiteral("LibHomeController")))
        hub->popToLibHome();
    else if (hub->isControllerExist(QStringLiteral("AccountHomeController")))
        hub->popToAccountHome();
    else
        PageBase::popBack();
}
