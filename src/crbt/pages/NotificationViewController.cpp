/*
 * Confirms that a tone was set and lets the user tell friends through WeChat or by SMS.
 * doBindData_action_crbtInfo must come first, as it stores the setting both messages are built
 * from and the action that leads back. The WeChat path goes to doSendWxMusic directly or, when a
 * preview address is needed, by way of a request answered in CMDCallback_data_cmd; onResp then
 * takes the result of the share. The SMS path waits briefly, opens the composer and ends in its
 * result callback. Leaving the page depends on which page the stored action belongs to.
 */
#include "crbt/pages/NotificationViewController.h"

#include "crbt/pages/NotifyPageHub.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/ImageUtil.h"
#include "core/setUtil.h"
#include "core/TrackFileUrl.h"
#include "crbt/CRBTOperation.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "platform/ImageBytes.h"
#include "platform/Outside.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageComposer.h"
#include "platform/ui/ScrollView.h"
#include "platform/WeChat.h"
#include "playback/TrackUrlManager.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/PushBaseController.h"
#include "shell/TitleBar.h"


using namespace plat;

namespace {

const QString kCl = QStringLiteral("彩铃");
const QString kTip = QStringLiteral("提示");

Button* bigButton(QWidget* parent, const QRectF& frame, const QString& title)
{
    auto* button = new Button(parent, frame);
    button->setBackgroundColor(Qt::transparent);
    button->setBackgroundImage(QStringLiteral("cllc_btn_bg.png"));
    button->setBackgroundCaps(10, 10);
    button->setFont(Fonts::bold(16));
    button->setTitle(title);
    button->setTitleColor(QColor(50, 60, 70));
    button->setTitleColor(QColor(170, 175, 180), Button::Disabled);
    return button;
}

} // namespace

NotificationViewController::NotificationViewController(QObject* parent) : PageBase(parent) {}

NotificationViewController::~NotificationViewController()
{
    // Both pointers are non-null only while their request is unanswered, because
    // CMDCallback_data_cmd clears them. What is still set here is pending with this page as its
    // receiver, so it is cancelled before the page goes.
    if (_cmdGetFileurllist)
        _cmdGetFileurllist->cancelConnect();
    if (_cmdSpread)
        _cmdSpread->cancelConnect();
}

QString NotificationViewController::productWeb()
{
    return Settings::value(QStringLiteral("productweb"));
}

void NotificationViewController::viewDidLoad()
{
    PageBase::viewDidLoad();
    View* v = view();
    TitleBar::build(this, QStringLiteral("通知好友"), 200, Action::of(this, &NotificationViewController::popBack));

    const qreal extra = Global::adaptiveScreenHeith();
    scrollerBody = new ScrollView(v, QRectF(0, 50, 320, 410 + extra));
    // One unit taller than the frame (411 against 410), so the content always exceeds the visible
    // area a little.
    scrollerBody->setContentSize(QSizeF(320, 411 + extra));
    View* body = scrollerBody->contentView();
    auto* done = new ImageView(body, QRectF(136, 30, 48, 48));
    done->setImageNamed(QStringLiteral("37x-Checkmark.png"));
    lblSetDone = new Label(body, QRectF(20, 90, 280, 28));
    lblSetDone->setFont(Fonts::bold(20));
    lblSetDone->setTextColor(QColor(40, 120, 60));
    lblSetDone->setAlignment(Qt::AlignCenter);
    auto* hint = new Label(body, QRectF(20, 124, 280, 36));
    hint->setFont(Fonts::system(13));
    hint->setTextColor(QColor(110, 115, 120));
    hint->setAlignment(Qt::AlignCenter);
    hint->setNumberOfLines(0);
    hint->setText(QStringLiteral("告诉好友，让他们来听听你的新%1吧").arg(kCl));
    btnWeixin = bigButton(body, QRectF(20, 180, 280, 45), QStringLiteral("微信通知好友"));
    btnWeixin->addTarget(Action::of(this, &NotificationViewController::onWeixinClick));
    btnSms = bigButton(body, QRectF(20, 240, 280, 45), QStringLiteral("短信通知好友"));
    btnSms->addTarget(Action::of(this, &NotificationViewController::onSmsClick));
    btnHome = bigButton(body, QRectF(20, 300, 280, 45), QStringLiteral("返回首页"));
    btnHome->addTarget(Action::of(this, &NotificationViewController::onHomeClick));
}

void NotificationViewController::doBindData_action_crbtInfo(const Action& action, const QVariant& crbtInfo)
{
    // Asking for the view makes sure viewDidLoad has built it; the buttons and label used below
    // are null until then.
    view();
    _target = action;
    // Null when the variant holds another type, which is why the senders check _setting before
    // use.
    _setting = crbtInfo.value<SetCrbtInfoPtr>();
    _crbtInfo = crbtInfo;
    btnWeixin->setEnabled(true);
    btnSms->setEnabled(true);
    lblSetDone->setText(QStringLiteral("%1已设置成功！").arg(kCl));
}

// ---- The messaging app ----

void NotificationViewController::onWeixinClick()
{
    // The checks run from the network to the app to its version, and each failure ends the tap
    // with its own message. The button is disabled only after all of them, so a refused tap can be
    // repeated at once.
    if (!setUtil::canConnectNet()) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("网络无法连接"), true);
        return;
    }
    if (!WeChat::isWXAppInstalled()) {
        (new NormAlertView(kTip, QStringLiteral("您当前未安装微信客户端，是否现在安装？"), kTagInstall, this,
                           QStringLiteral("否"), QStringLiteral("是")))
            ->show();
        return;
    }
    if (!WeChat::isWXAppSupportApi()) {
        (new NormAlertView(kTip, QStringLiteral("您所安装的微信客户端版本不支持分享功能，是否去AppStore升级微信客户端？"),
                           kTagUpgrade, this, QStringLiteral("否"), QStringLiteral("是")))
            ->show();
        return;
    }
    if (!_setting)
        return;
    // Stays disabled until doSendWxMusic enables it again, also when the address has to be fetched
    // first; this keeps a second tap from starting another share.
    btnWeixin->setEnabled(false);
    // These settings are shared as a web page link and need no audio address. With idtype 2,
    // sourcetype 0 goes this way, while sourcetype 2 goes on to the address check below.
    if (_setting->sourcetype == 1 || (_setting->idtype == 2 && _setting->sourcetype == 0)) {
        doSendWxMusic(true);
        return;
    }
    // A fetched address is stored in the setting, so sharing the same tone again takes this branch
    // without a new request.
    if (!_setting->trkUrl.isEmpty()) {
        doSendWxMusic(false);
        return;
    }
    const QString id = _setting->sourcetype == 2 ? _setting->sourceid : _setting->ringid;
    if (_cmdGetFileurllist)
        _cmdGetFileurllist->cancelConnect();
    _cmdGetFileurllist = CMDs::CMD_get_fileurllist_ringid_source_type_downtype(this, id, _setting->idtype, 1, 3);
    // Unlocked when the answer arrives, or by popBack if the user leaves before that.
    lockWholeView();
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("处理中..."), true);
}

void NotificationViewController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released on the way out: data belongs to it.
    const std::unique_ptr<CMDHelper> answered(request);
    if (request == _cmdSpread) {
        // The request is deleted on return, so the pointer must be cleared or the destructor would
        // cancel a deleted object.
        _cmdSpread = nullptr;
        // Success stays silent, since onResp has already shown its notice; only a failure raises
        // an alert.
        if (CRBTOperation::codeOfCmdData(data) != 1)
            showNormAlert_message_btnTitle(kTip, CRBTOperation::msgOfCmdData(data), QStringLiteral("知道了"));
        return;
    }
    if (request != _cmdGetFileurllist || cmd != QLatin1String("get_fileurllist"))
        return;
    _cmdGetFileurllist = nullptr;
    unlockView();
    forceHiddeLoad();
    if (CRBTOperation::codeOfCmdData(data) == 1 && _setting) {
        if (const auto inner = CRBTOperation::dataOfCmdData(data)) {
            const QList<TrackFileUrlPtr> urls = TrackFileUrl::getListByJson(inner->value(QStringLiteral("list")));
            // Without a preview entry in the list, trkUrl stays as it was and the message goes out
            // with it.
            if (const TrackFileUrlPtr preview = TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindPreview, urls))
                _setting->trkUrl = preview->url;
        }
    }
    // Whatever the fetch gave, the music message goes.
    doSendWxMusic(false);
}

// Builds the message as nested maps: title, description and thumbnail outside, the kind and its
// addresses in mediaObject. The web page form carries only the product page; the music form adds
// the tone's own address as musicDataUrl.
void NotificationViewController::doSendWxMusic(bool webPage)
{
    if (!_setting)
        return;
    QVariantMap message;
    QVariantMap media;
    if (webPage) {
        message.insert(QStringLiteral("title"), QStringLiteral("我用【%1】为你设置了一首专属铃声《%2》")
                                                    .arg(Global::displayName(), _setting->trkName));
        message.insert(QStringLiteral("description"), QStringLiteral("快来听听，超有“铃”感。推荐你也装一个玩玩。"));
        media.insert(QStringLiteral("kind"), QStringLiteral("webpage"));
        media.insert(QStringLiteral("webpageUrl"), productWeb());
    } else {
        message.insert(QStringLiteral("title"), _setting->trkName);
        message.insert(QStringLiteral("description"),
                       QStringLiteral("我用【%1】为你设置了一首%2").arg(Global::displayName(), kCl));
        media.insert(QStringLiteral("kind"), QStringLiteral("music"));
        media.insert(QStringLiteral("musicUrl"), productWeb());
        media.insert(QStringLiteral("musicDataUrl"), _setting->trkUrl);
    }
    message.insert(QStringLiteral("mediaObject"), media);
    QImage thumb = _setting->trkPicAddress.isEmpty() ? QImage()
                                                     : ImageUtil::getImageOnCacheWithPicUrl(_setting->trkPicAddress);
    // Covers both a setting without a picture address and a picture that the cache does not hold;
    // nothing is downloaded here.
    if (thumb.isNull())
        thumb = Images::named(QStringLiteral("icon.png")).toImage();
    message.insert(QStringLiteral("thumbData"), ImageBytes::encode(thumb, "PNG"));
    NotifyPageHub::instance()->doSendWxMusic_wxMediaMessage_wxScene(this, message, 0);
    // Enabled as soon as the message is handed over, without waiting for onResp, so the user can
    // share again even if no response comes.
    btnWeixin->setEnabled(true);
}

void NotificationViewController::onResp(const QVariantMap& response)
{
    const QString type = response.value(QStringLiteral("type")).toString();
    if (!type.isEmpty() && type != QLatin1String("SendMessageToWXResp"))
        return;
    // The contains check matters: a missing errCode would convert to 0 and pass for success.
    if (!response.contains(QStringLiteral("errCode")) || response.value(QStringLiteral("errCode")).toInt() != 0)
        return;
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("通知成功"), true);
    // Only the latest report is tracked, so one still running from an earlier share is cancelled
    // before its pointer is overwritten.
    if (_cmdSpread)
        _cmdSpread->cancelConnect();
    _cmdSpread = CMDs::CMD_set_user_spread_phone(this, QStringLiteral("微博"));
}

void NotificationViewController::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    // Both alerts lead to the same install address. The answer is recognised by its title, so this
    // text must match the button title given in onWeixinClick.
    if ((tag == kTagInstall || tag == kTagUpgrade) && title == QStringLiteral("是"))
        Outside::openUrl(WeChat::getWXAppInstallUrl());
}

// ---- SMS ----

QString NotificationViewController::smsBody(int edition, const QString& trkName)
{
    // Editions 3 and 5 get a text without the product link or display name; every other edition
    // gets the one below.
    if (edition == 3 || edition == 5)
        return QStringLiteral("我刚刚为你制作了一首你的专属铃音【%1】，十分钟后生效，拨打我的电话就能听到，各种惊喜等着你。")
            .arg(trkName);
    // One arg call fills all three places in a single pass, so a tone name that itself contains
    // "%3" is kept as it is.
    return QStringLiteral("快来听听，我用【%1】为你设置了一首专属铃声《%2》，超有“铃”感。推荐你也装一个玩玩，戳这里：%3")
        .arg(Global::displayName(), trkName, productWeb());
}

void NotificationViewController::onSmsClick()
{
    // Touches stay off through the delay and while the composer is open. Each way out of
    // composeSms, and the composer's result callback, has to turn them on again or the page stays
    // dead.
    view()->setUserInteractionEnabled(false);
    showLoading_noticeDetail_autoHidde(false, QStringLiteral("加载中..."), true);
    // The page may be destroyed during the delay; the guarded pointer is then null and nothing is
    // composed.
    QPointer<NotificationViewController> self(this);
    MainThread::callLater(this, kSmsDelayMs, [self] {
        if (self)
            self->composeSms();
    });
}

void NotificationViewController::composeSms()
{
    if (!_setting) {
        view()->setUserInteractionEnabled(true);
        return;
    }
    const bool composer = MessageComposer::canSendText();
    showSMSPicker_body(_setting->callerNumbers, smsBody(Global::currentTarget(), _setting->trkName));
    // Without a composer only the alert shows: nothing to wait for.
    if (!composer)
        view()->setUserInteractionEnabled(true);
}

void NotificationViewController::messageComposeViewController_didFinishWithResult(int result)
{
    hiddeLoad_anyway();
    // Done for every result, so cancelling or failing to send also gives the page back; only a
    // sent message gets a notice.
    view()->setUserInteractionEnabled(true);
    if (result == MessageComposer::Sent)
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("通知成功"), true);
}

// ---- Leaving ----

void NotificationViewController::onHomeClick()
{
    // Home, as back, leaves the studio's work set and done with.
    NotifyPageHub::instance()->clearRingDiyFileName();
    // Unlike popBack, this does not run the stored action.
    popHome();
}

// A replace page under this one has made its replacement: off the stack
// with it, or the way back would show it again offering the tone it gave up.
void NotificationViewController::leaveReplacePages()
{
    auto* stack = dynamic_cast<PushBaseController*>(IPush::_push());
    if (!stack)
        return;
    for (ViewController* page : stack->allControllers())
        if (qobject_cast<CRBTReplaceController*>(page))
            stack->doRemoveViewController(page);
}

void NotificationViewController::popBack()
{
    NotifyPageHub::instance()->clearRingDiyFileName();
    // The lock set for the address request may still be on if its answer has not come.
    unlockView();
    // The cast also matches pages derived from the list controller, such as the drafts list. For
    // all of them the stored action is not run; the replace pages are taken off the stack first,
    // then the page returns to where the setting began.
    if (qobject_cast<ColorRingRemoteMgrController*>(_target.target())) {
        leaveReplacePages();
        popBackToCrbtSettingOrigin();
        return;
    }
    // A local copy, so the action outlives this page should running it remove the page or bind it
    // anew.
    const Action action = _target;
    if (action.isValid()) {
        // The page that asked for the setting goes back from here.
        action();
        return;
    }
    // Plain return for a page that was bound without an action.
    PageBase::popBack();
}
