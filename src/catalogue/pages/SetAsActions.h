#pragma once

#include "core/TrackInfo.h"

#include <QString>

class PageBaseAlert;

// The set-as actions a ring-list menu button starts (set as default, for a
// contact, DIY, send by mail), their confirmations and the report of a
// setting that finished on another page. The state of a flow lives on the
// page (_curSelTrk, _curSetupCategory, the pending steps); these operations
// decide which service runs, in which order, behind which gate.
//
// An action that needs the selected track on disk asks the page first:
//   if (!page->doDownloadThenAct([=] { onSelDefault(page); }))
//       return;   // the page downloads it and calls again once, or forgets
//
// Tests may put another instance in place (setInstance).
class SetAsActions
{
public:
    virtual ~SetAsActions() = default;

    // The menu buttons.
    virtual void onSelDefault(PageBaseAlert* page);
    virtual void onSelContact(PageBaseAlert* page);
    virtual void onSelDIY(PageBaseAlert* page);
    virtual void onSelSendEmail(PageBaseAlert* page);
    // The replies to the alerts of these flows (tags below).
    virtual void normAlertView_clickedButtonWithTitle_tag(PageBaseAlert* page, const QString& title, int tag);

    // Continuations, run again after a download, a carrier check or the
    // ring-back tone list.
    void onSelDefaultInner(PageBaseAlert* page);
    void onSelContactInner(PageBaseAlert* page);
    void onSelSendEmailInner(PageBaseAlert* page);

    // Setting steps.
    void doSetCallRing(PageBaseAlert* page);
    void doSetMsgRing(PageBaseAlert* page);
    void doSetClRing(PageBaseAlert* page);
    void doChangeDefaultCRBT(PageBaseAlert* page);
    void doChangeContactCRBT(PageBaseAlert* page);

    // A list page coming into view reports the ringtone-set state a flow
    // left behind (0.5 s later) and stores 0.
    void reportSetStateOnAppear(PageBaseAlert* page);

    // The file a device tone is installed from: the track's own file when it
    // names one, else its download.
    static QString installSource(const TrackInfoPtr& track);

    // Never null.
    static SetAsActions* instance();
    // Not owned; nullptr restores the default.
    static void setInstance(SetAsActions* actions);

    static constexpr int kTagRestart = 100301;
    static constexpr int kTagDefault = 100302;
    static constexpr int kTagContact = 100303;
    static constexpr int kTagSendEmail = 100304;
    static constexpr int kTagCrbtFailed = 900116;
    static constexpr int kReportDelayMs = 500;
    static constexpr int kInstallPageDelayMs = 400;

    static inline const QString kRestartMessage = QStringLiteral("铃声设置成功！是否立即进行桌面刷新生效该条铃声？");
    static inline const QString kSetFailed = QStringLiteral("铃声设置失败");
    static inline const QString kNoService = QStringLiteral("暂时无法提供服务，请稍后再试！");
    static inline const QString kNoFile = QStringLiteral("该铃声文件不存在");

    // The confirmation of onSelDefault for the category and whether a
    // friend is chosen; empty for an unknown category.
    static QString confirmationText(int category, bool friendChosen, const QString& trkName);

private:
    static bool loginCheck();
    void confirmed(PageBaseAlert* page, void (SetAsActions::*inner)(PageBaseAlert*));
    void setDeviceTone(PageBaseAlert* page, bool sms);
    void afterFriendSetting(PageBaseAlert* page, int state);
    // The user's active carrier copy of the selected tone replaces it; false
    // (after telling the user) when that copy is still pending.
    bool takeCarrierCopy(PageBaseAlert* page);
    void reportFailure(PageBaseAlert* page);
};
