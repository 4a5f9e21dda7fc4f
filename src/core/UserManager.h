#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"

class CMDHelper;
class ImageUtil;

// The login session: the token login and the queries that follow it, the
// user record held by Global, the carrier processor, the user's picture, the
// login-failure alert and the opening of the carrier's functions. One lives
// for the process, on the main thread.
//
// One login attempt runs at a time. A login without a receiver (a background
// login) joins the attempt that is running; every attempt ends with
// loginEnded, also the endings that tell the receiver nothing.
class UserManager : public QObject, public CMDDelegate
{
    Q_OBJECT

public:
    static UserManager* instance();

    void doLogin(UserManagerDelegate* receiver);
    // While held, a background login starts nothing: the launch holds them
    // until its own login (with the push token) starts, so the first login
    // carries the token and reports to the launch. Parked requests wait for it.
    void holdBackgroundLogins(bool hold);
    // Cancels the pending login-chain requests; a running attempt ends failed.
    void doCancelLogin();
    void doOpenCrbt_type_pwd(UserManagerDelegate* receiver, int type, const QString& pwd);
    void doOpenCrbt_type_pwd_userphone(UserManagerDelegate* receiver, int type, const QString& pwd,
                                       const QString& userphone);
    void cancelOpenCrbtOperate();
    int getExcuteType() const { return _excuteType; }

    // Whether a login attempt is running (requests pending or the failure
    // alert waiting for the user).
    bool isLoggingIn() const;
    // "icon.png" in Library/VornKepSetup_Caches/Local.
    static QString iconFilePath();

    // The failure alert's answer, and its ending unanswered.
    void normAlertView_clickedButtonWithTitle_tag(const QString& title, int tag);
    void normAlertViewEnded(int tag);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;

    // A fresh process: no attempt, no receiver, failure counter 0.
    void resetForTesting();

signals:
    // A login attempt has ended, logged in or not.
    void loginEnded(bool success);

private:
    UserManager();
    void sendLogin();
    void cancelChainRequests();
    void onLoginReply(const QVariantMap& reply);
    void onCrbtStateReply(const QVariantMap& reply);
    void onSpinfoReply(const QVariantMap& reply);
    void onInformationReply(const QVariantMap& reply);
    void sendGetCrbtState();
    void sendGetCrbtSpinfo();
    void loadUserPicture();
    void finishLogin();
    void endAttempt(bool success);
    void onLoginFail();
    void giveUp();

    QPointer<CMDHelper> _cmdLogin;
    QPointer<CMDHelper> _cmdGetCrbtState;
    QPointer<CMDHelper> _cmdGetCrbtSpinfo;
    QPointer<CMDHelper> _cmdOpenCrbt;
    QPointer<CMDHelper> _cmdInformation;
    QPointer<ImageUtil> _imgUtil;
    UserManagerDelegate::Ref _delegate;
    int _excuteType = 0;
    bool m_attemptRunning = false;
    bool m_alertWaiting = false;
    bool m_backgroundHeld = false;
};
