/*
 * Runs the login as a chain of requests whose replies come back through CMDCallback_data_cmd,
 * which picks the next step by command name. The login reply fills the user record in Global;
 * depending on the target and the user's flags, the get_user_crbt_state and get_crbt_spinfo
 * queries follow before finishLogin. A failed step goes to onLoginFail, which either ends the
 * attempt or asks the user through an alert. Paths that end an attempt go through endAttempt,
 * which clears the running flag and emits loginEnded. Login, picture and open_crbt calls share one
 * receiver field, so the latest caller gets the callbacks.
 */
#include "core/UserManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include "core/CarrierProcessorHook.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/ImageUtil.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Delivery.h"

namespace {
// Failures of the whole process; only grows.
int s_loginFailures = 0;

const int kFailAlertTag = 1;

// Takes the field by reference so that it is emptied for the caller too. The QPointer is already
// null when the request was deleted, and then there is nothing to cancel.
void release(QPointer<CMDHelper>& request)
{
    if (request)
        request->cancelConnect();
    request = nullptr;
}
} // namespace

UserManager* UserManager::instance()
{
    // The static is initialised once even when several threads arrive together, and the object is
    // never deleted.
    static UserManager* manager = [] {
        auto* made = new UserManager;
        // The first call may come from another thread. The move has to happen there, because a
        // QObject can only be pushed away from the thread it lives in. Without an application
        // object it stays on the creating thread.
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return manager;
}

UserManager::UserManager() = default;

QString UserManager::iconFilePath()
{
    return Global::getLocalFolder() + QStringLiteral("/icon.png");
}

bool UserManager::isLoggingIn() const
{
    return m_attemptRunning;
}

// A login with a receiver replaces a running attempt: its requests are cancelled and the chain
// starts again, with no loginEnded for the replaced run.
void UserManager::doLogin(UserManagerDelegate* receiver)
{
    // One attempt at a time: a background login waits for the running one,
    // or for the launch's own login.
    if (!receiver && (m_attemptRunning || m_backgroundHeld))
        return;
    _delegate = receiver;
    cancelChainRequests();
    // An alert of the earlier run may still be on screen; clearing this makes its answer count for
    // nothing.
    m_alertWaiting = false;
    sendLogin();
}

void UserManager::holdBackgroundLogins(bool hold)
{
    m_backgroundHeld = hold;
}

// The receiver gets no callback here, only loginEnded(false) is emitted, and only when an attempt
// was running. That includes an attempt whose alert is still waiting.
void UserManager::doCancelLogin()
{
    cancelChainRequests();
    if (m_attemptRunning) {
        m_alertWaiting = false;
        endAttempt(false);
    }
}

// Covers just the requests that decide the attempt. The get_information, open_crbt and picture
// requests carry on.
void UserManager::cancelChainRequests()
{
    release(_cmdLogin);
    release(_cmdGetCrbtState);
    release(_cmdGetCrbtSpinfo);
}

void UserManager::sendLogin()
{
    // Set before the request is made: an answer given at once could end the attempt inside the
    // call, and setting the flag afterwards would leave it stuck at true.
    m_attemptRunning = true;
    const QString token = Global::getValueOnUserDefaultKeyWith(QStringLiteral("chimlorup_token")).toString();
    _cmdLogin = CMDs::CMD_login_type_user_password_token_autoregister(this, 1, QString(), QString(), token, 1);
}

void UserManager::doOpenCrbt_type_pwd(UserManagerDelegate* receiver, int type, const QString& pwd)
{
    doOpenCrbt_type_pwd_userphone(receiver, type, pwd, QString());
}

void UserManager::doOpenCrbt_type_pwd_userphone(UserManagerDelegate* receiver, int type, const QString& pwd,
                                                const QString& userphone)
{
    _delegate = receiver;
    cancelOpenCrbtOperate();
    // Other types are sent but not remembered: type 3 after type 2 leaves getExcuteType at 2.
    if (type == 1 || type == 2)
        _excuteType = type;
    _cmdOpenCrbt = CMDs::CMD_open_crbt_type_pwd_userphone(this, type, pwd, userphone);
}

void UserManager::cancelOpenCrbtOperate()
{
    release(_cmdOpenCrbt);
}

// ----- replies

void UserManager::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Told apart by name: an answer given at once arrives before the field
    // holds its request, and cancelled requests never answer.
    const QVariantMap reply = data.toMap();
    // Run before each handler, so that a handler that releases the same field doesn't cancel the
    // request just answered. A field that already holds a newer request is left alone.
    auto forget = [request](QPointer<CMDHelper>& field) {
        if (field == request)
            field = nullptr;
    };
    if (cmd == QLatin1String("login")) {
        forget(_cmdLogin);
        onLoginReply(reply);
    } else if (cmd == QLatin1String("get_user_crbt_state")) {
        forget(_cmdGetCrbtState);
        onCrbtStateReply(reply);
    } else if (cmd == QLatin1String("get_crbt_spinfo")) {
        forget(_cmdGetCrbtSpinfo);
        onSpinfoReply(reply);
    } else if (cmd == QLatin1String("open_crbt")) {
        // The receiver gets the raw data instead of the converted map, so an invalid QVariant
        // stays recognisable as a failed request.
        forget(_cmdOpenCrbt);
        if (UserManagerDelegate* receiver = _delegate.get())
            plat::Delivery::deliver(dynamic_cast<QObject*>(receiver),
                                    [&] { receiver->CallbackAfterOpenCrbtFinished(data); });
    } else if (cmd == QLatin1String("get_information")) {
        forget(_cmdInformation);
        onInformationReply(reply);
    }
    // Deferred deletion lets the request finish its own call first. It also nulls a QPointer that
    // was assigned after an immediate answer.
    request->deleteLater();
}

void UserManager::onLoginReply(const QVariantMap& reply)
{
    // Data that is no map was converted to an empty one, so its code reads 0 and counts as a
    // failure.
    if (reply.value(QStringLiteral("code")).toInt() != 1) {
        onLoginFail();
        return;
    }
    auto user = std::make_shared<UserInfo>();
    user->initByJson(reply.value(QStringLiteral("data")).toMap());
    // The record must be in Global before the later replies, which fetch it from there to add
    // their parts.
    Global::setUserInfoKeepSp(user);

    // Runs beside the chain: its reply neither advances nor fails the attempt.
    release(_cmdInformation);
    _cmdInformation = CMDs::CMD_get_information_code(this, QStringLiteral("-1"));

    if (user->isblacklist() == 1) {
        // The user can go no further; the alert has no button.
        ShellHooks::instance()->showSystemAlert(QStringLiteral("提示"), QStringLiteral("暂时无法提供服务，请稍后再试！"),
                                                QStringList());
        endAttempt(false);
        return;
    }

    const int target = Global::currentTarget();
    // These targets finish here, without the carrier queries and without loading the picture.
    if (target == 0 || target == 1) {
        finishLogin();
        return;
    }
    // With istruemobile 1 the state query comes first and leads on to the spinfo query. Otherwise
    // target 2 finishes at once, while target 3 goes straight to the spinfo query.
    if (user->istruemobile() == 1)
        sendGetCrbtState();
    else if (target == 2 || target == 7)
        finishLogin();
    else
        sendGetCrbtSpinfo();
    loadUserPicture();
}

void UserManager::sendGetCrbtState()
{
    release(_cmdGetCrbtState);
    _cmdGetCrbtState = CMDs::CMD_get_user_crbt_state(this);
}

void UserManager::sendGetCrbtSpinfo()
{
    release(_cmdGetCrbtSpinfo);
    _cmdGetCrbtSpinfo = CMDs::CMD_get_crbt_spinfo(this);
}

void UserManager::onCrbtStateReply(const QVariantMap& reply)
{
    if (reply.value(QStringLiteral("code")).toInt() != 1) {
        onLoginFail();
        return;
    }
    const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
    // The record can be gone by now; the chain goes on without storing the flags.
    if (auto user = Global::getUserInfo()) {
        user->setIsdiy(data.value(QStringLiteral("isdiy")).toBool());
        user->setIscrbt(data.value(QStringLiteral("iscrbt")).toBool());
    }
    sendGetCrbtSpinfo();
}

void UserManager::onSpinfoReply(const QVariantMap& reply)
{
    const QVariant dataValue = reply.value(QStringLiteral("data"));
    // This reply is judged by its data and the res inside it, not by a code field as the others
    // are.
    if (dataValue.typeId() != QMetaType::QVariantMap) {
        onLoginFail();
        return;
    }
    const QVariantMap data = dataValue.toMap();
    const int res = data.value(QStringLiteral("res")).toInt();
    // These four results let the login finish; a missing res reads as 0 and fails it.
    if (res != 1 && res != 1002 && res != 1003 && res != 2007) {
        onLoginFail();
        return;
    }
    auto spinfo = std::make_shared<UserSPInfo>();
    spinfo->initByJson(data);
    if (auto user = Global::getUserInfo())
        user->setSpinfo(spinfo);
    // The user record keeps the information for each accepted result, but the carrier processor
    // gets it only for 1. With res 1002 the login finishes and the processor receives null.
    CarrierProcessorHook::instance()->changeSPWithSPInfo(res == 1 ? spinfo : nullptr);
    finishLogin();
}

void UserManager::onInformationReply(const QVariantMap& reply)
{
    if (reply.value(QStringLiteral("code")).toInt() != 1)
        return;
    QVariantMap texts;
    const QVariantList list = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("list")).toList();
    for (const QVariant& entry : list) {
        const QVariantMap item = entry.toMap();
        // Entries without a code are skipped, and a repeated code keeps its last content.
        if (item.contains(QStringLiteral("code")))
            texts.insert(item.value(QStringLiteral("code")).toString(), item.value(QStringLiteral("content")));
    }
    // An empty result leaves the descriptions already stored as they are.
    if (texts.isEmpty())
        return;
    if (auto user = Global::getUserInfo())
        user->setDicAllDescription(texts);
}

void UserManager::finishLogin()
{
    // Set before the receiver is called, so that it finds the logged-in state; loginEnded comes
    // last.
    Global::setLogined(true);
    if (UserManagerDelegate* receiver = _delegate.get())
        plat::Delivery::deliver(dynamic_cast<QObject*>(receiver), [&] { receiver->CallbackAfterLoginFinished(); });
    endAttempt(true);
}

void UserManager::endAttempt(bool success)
{
    // Cleared before the signal, so that a directly connected slot can start the next login.
    m_attemptRunning = false;
    emit loginEnded(success);
}

// ----- the user's picture

void UserManager::loadUserPicture()
{
    auto user = Global::getUserInfo();
    if (!user)
        return;
    QImage picture;
    const QString icon = iconFilePath();
    // The saved icon serves until the download answers. One that can't be decoded is removed, so
    // that it isn't tried again.
    if (QFile::exists(icon)) {
        picture.load(icon);
        if (picture.isNull() || picture.width() == 0) {
            QFile::remove(icon);
            picture = QImage();
        }
    }
    // Without a usable saved icon this stores a null image, replacing what the record held.
    user->setIMG(picture);

    if (user->picpath().isEmpty())
        return;
    // Only one picture request is kept; a newer login drops the older one.
    if (_imgUtil)
        _imgUtil->cancelConnection();
    _imgUtil = ImageUtil::init(this);
    _imgUtil->GetImage_itemKey_arrIndex(user->picpath(), 0, 0);
}

void UserManager::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                                      int arrIndex)
{
    Q_UNUSED(itemKey) Q_UNUSED(arrIndex)
    if (!img.isNull()) {
        if (auto user = Global::getUserInfo())
            user->setIMG(img);
        // Encoded in memory first, so the icon file is only written once the whole PNG exists.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (img.save(&buffer, "PNG"))
            plat::AtomicFile::write(iconFilePath(), png);
    }
    // A late answer from an earlier loader must not clear the field of the current one.
    if (loader == _imgUtil)
        _imgUtil = nullptr;
    if (loader)
        loader->cancelConnection();
    if (UserManagerDelegate* receiver = _delegate.get())
        plat::Delivery::deliver(dynamic_cast<QObject*>(receiver),
                                [&] { receiver->CallbackAfterUserIconLoadFinished(); });
}

// ----- failures

void UserManager::onLoginFail()
{
    // Counts offline failures too, and a successful login doesn't reset it.
    ++s_loginFailures;
    // With no usable network the attempt ends without an alert or a receiver callback.
    if (!setUtil::canConnectNet()) {
        endAttempt(false);
        return;
    }
    // The attempt stays running while the alert is open. The flag is set before showing it, so an
    // immediate answer is accepted.
    m_alertWaiting = true;
    QString message = QStringLiteral("个人中心暂时无法登录");
    QStringList buttons;
    // Failures 1 and 2 offer a retry; from the third on there is only the acknowledging button.
    if (s_loginFailures <= 2) {
        if (!setUtil::canConnectNet())
            message = QStringLiteral("网络异常，个人中心无法正常登录");
        buttons = {QStringLiteral("取消"), QStringLiteral("重试")};
    } else {
        buttons = {QStringLiteral("知道了")};
    }
    ShellHooks::instance()->showNormAlert(
        QStringLiteral("提示"), message, buttons, kFailAlertTag,
        [this](const QString& title, int tag) { normAlertView_clickedButtonWithTitle_tag(title, tag); },
        [this](int tag) { normAlertViewEnded(tag); });
}

void UserManager::normAlertView_clickedButtonWithTitle_tag(const QString& title, int tag)
{
    // An answer to an alert of an attempt that has since been restarted changes nothing.
    if (tag != kFailAlertTag || !m_alertWaiting)
        return;
    // Cleared first, so that the alert's ending callback does nothing after an answer.
    m_alertWaiting = false;
    // The button is recognised by its text, which must match the one given in onLoginFail. Other
    // titles give up. A retry continues the same attempt, so no loginEnded comes in between.
    if (title == QStringLiteral("重试")) {
        cancelChainRequests();
        sendLogin();
        ShellHooks::instance()->showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在登录中"), true);
        return;
    }
    giveUp();
}

void UserManager::normAlertViewEnded(int tag)
{
    // Ended from outside: the attempt ends as with 取消, so that what waits
    // for a login gets its ending and the next login can start.
    if (tag != kFailAlertTag || !m_alertWaiting)
        return;
    m_alertWaiting = false;
    giveUp();
}

// Unlike a cancelled login, this tells the receiver before the attempt ends.
void UserManager::giveUp()
{
    if (UserManagerDelegate* receiver = _delegate.get())
        plat::Delivery::deliver(dynamic_cast<QObject*>(receiver), [&] { receiver->CallbackOnLoginUnsuccessful(); });
    endAttempt(false);
}

// Emits no loginEnded, and leaves the user record in Global and the icon file untouched.
void UserManager::resetForTesting()
{
    cancelChainRequests();
    cancelOpenCrbtOperate();
    release(_cmdInformation);
    if (_imgUtil)
        _imgUtil->cancelConnection();
    _delegate.clear();
    _excuteType = 0;
    m_attemptRunning = false;
    m_alertWaiting = false;
    m_backgroundHeld = false;
    s_loginFailures = 0;
}
