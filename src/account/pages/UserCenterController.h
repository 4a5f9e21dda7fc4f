#pragma once

#include "core/CMDDelegate.h"
#include "platform/ui/Action.h"
#include "shell/InputAlertView.h"
#include "shell/PageBase.h"
#include "shell/SetupCategoryHold.h"

#include <QImage>
#include <QPointer>

class CMDHelper;
namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

// The user centre: the profile header (picture, "我", the bound number and
// the bind and re-bind entries), the picture change saved at the server with
// set_userinfo and kept as icon.png, and the nickname row below the header.
class UserCenterController : public PageBase, public CMDDelegate, public InputAlertViewDelegate
{
    Q_OBJECT
public:
    explicit UserCenterController(QObject* parent = nullptr);
    ~UserCenterController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;

    // Keeps the caller's action, reloads; editing is off while a caller waits.
    void bindData_action(const plat::Action& action);
    void loadData();

    void onEdit();
    void onBindTelClick();
    void onRebindClick();
    void onNicknameClick();
    void popBack();

    void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title) override;
    void onSystemIconChanged(const QImage& picture);
    // The photo library's or the camera's picture; null when cancelled.
    void imagePickerController_didFinishPickingImage(const QImage& picture);
    void inputAlertView_clickedButtonWithTitle(InputAlertView* alert, const QString& title) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    // The picture as set_userinfo carries it: JPEG at quality 100 in Base64,
    // a line feed after every 76 characters (also after a last full line).
    static QString headpicText(const QImage& picture);

    plat::ImageView* imgIcon = nullptr;
    plat::Label* lblName = nullptr;
    plat::Label* lblPhone = nullptr;
    plat::Button* btnEdit = nullptr;
    plat::Button* btnBindTel = nullptr;
    plat::Button* btnRebind = nullptr;
    plat::Label* lblRebindTip = nullptr;
    plat::Label* lblNickname = nullptr;
    plat::Button* btnNickname = nullptr;

    static inline const QString kSystemIcon = QStringLiteral("系统头像");
    static inline const QString kAlbum = QStringLiteral("手机相册");
    static inline const QString kCamera = QStringLiteral("拍照上传");

private:
    void uploadPicture(const QString& picformat);
    void sendUserinfo(const QString& nickname, const QString& headpic, const QString& picformat);
    void onPictureReply(bool ok, const QVariantMap& reply);
    void onNicknameReply(bool ok);
    bool networkUsable();

    plat::Action _callerAction;
    QImage _lastSelImg;
    bool _isSysIcon = false;
    QString _pendingNickname;
    QPointer<CMDHelper> _cmdSetUserInfo;
    QPointer<CMDHelper> _cmdSetNickname;
    SetupCategoryHold _category;
};
