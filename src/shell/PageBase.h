#pragma once

#include "core/TrackInfo.h"
#include "core/ZetEvent.h"
#include "platform/ui/Action.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "shell/NormAlertView.h"

#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace plat {
class Button;
class Label;
class View;
} // namespace plat

// The base of every page: identifier, background, the shared loading toast
// and lock overlay, the standard alert, the cell factory, the event-bus side
// and the services built on them (mail, SMS, the ring-back tone setting
// result and the way back after it).
//
//   class MyPage : public PageBase {
//       void viewDidLoad() override { PageBase::viewDidLoad(); /* buildViews() */ }
//   };
//   PageBase::showLoading_noticeDetail_autoHidde(true, QString(), false);  // any thread
//   PageBase::hiddeLoad_anyway();
//   PageBase::lockWholeView(); PageBase::unlockView();
//   PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), text, QString());
class PageBase : public plat::ViewController, public ZetEvent, public NormAlertViewDelegate
{
    Q_OBJECT
public:
    explicit PageBase(QObject* parent = nullptr);
    ~PageBase() override;

    // Life cycle.
    void viewDidLoad() override;
    int preferredStatusBarStyle() const { return 1; }
    bool prefersStatusBarHidden() const { return false; }
    void viewDidLayoutSubviews() {}

    // Event bus.
    QStringList zetGetEvents() override;
    ZetEventTable zetGetEventCallbacks() override;
    void handleGetColorRingList(const plat::Notification& note);
    void handleSetCRBT(const plat::Notification& note);

    // The loading toast (any thread).
    static void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide);
    static void hiddeLoad_anyway();
    static void forceHiddeLoad();
    static void delayHiddeLoad_anyway();
    // The lock overlay (any thread; the view must outlive the posted call or
    // it is skipped). A page's step under another page places none and lifts
    // only its own; it takes down only the notices it asked for.
    static void lockView(plat::View* view);
    static void lockWholeView();
    static void lockWholeViewExceptTopTitle();
    static void unlockView();
    // Lifts the lock now; locks asked for before and not yet placed never come.
    static void forceUnlock();
    // The toast's and the overlay's views (null before first use), and the counter.
    static plat::View* loadingToast();
    static plat::Label* loadingLabel();
    static plat::View* loadingSpinner();
    static plat::View* lockOverlay();
    static int loadingCount();

    // Alerts: an empty button title gives "知道了".
    static void showNormAlert_message_btnTitle(const QString& title, const QString& message, const QString& button);
    // Makes the core services' toasts and alerts show through the shell.
    static void installShellHooks();

    // The cell factory: type 1 "UCMusicCell", 0/2/3/4 "UCTrackCell"; the maker
    // registered for the name builds a cell when the table has no spare one.
    using CellMaker = std::function<plat::TableViewCell*(PageBase* owner)>;
    static void registerCellMaker(const QString& name, CellMaker maker);
    plat::TableViewCell* getCellWithType_onTable(int type, plat::TableView* table);

    // Hooks (empty here).
    virtual void resetRefreshFootView(bool) {}
    virtual void reSetRefreshHeader() {}
    virtual void reSetRefreshFoot() {}
    virtual void addressUpdate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void doChangeDefaultCRBT() {}
    virtual void doChangeContactCRBT() {}
    virtual void actionSheet_clickedButtonTitle(QObject*, const QString&) {}
    virtual void actionSheetEnded(QObject*) {}
    // Presented, and ended from outside (a link) without its own close: the
    // page lets go of what it holds (requests, timers) as its close does and
    // runs nothing for the page that opened it.
    virtual void presentationEnded() {}
    virtual void messageComposeViewController_didFinishWithResult(int) {}
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString&, int) override {}
    void setLastTitle(const QString&) {}

    // Services.
    void doAudioCut();
    void exportAsset_toFile_overwrite_withMix(const QString& assetPath, const QString& fileName, bool overwrite);
    void doAudioCutCompleted();
    void doLoadSendEmailController(const TrackInfoPtr& track);
    void mailComposeController_didFinishWithResult_error(int result);
    void showSMSPicker_body(const QStringList& recipients, const QString& body);
    void displaySMSComposerSheet_body(const QStringList& recipients, const QString& body);
    // The ways back, run by a reply or a timer of a page under another page,
    // take it from under that page (see IPush::actFor).
    void popBackToCrbtSettingOrigin();
    void doUploadCrbt();
    void trackChimLorup_action(const QString& label, const QString& action);
    static bool isPhoneNumber(const QString& text);
    void popBack();
    void popHome();
    void delayGotoInstallDebHome();
    void delayDoActionOnTarget();
    void delayCallbackOnAction();

    // The temporary ".m4r" of a track name (made safe).
    static QString exportPathFor(const QString& trkName);
    static constexpr double exportSeconds = 40.0;

    QString delegateName() const { return _delegateName; }

    QPointer<plat::ViewController> parentController;
    plat::Button* btnBack = nullptr;
    plat::View* viewTop = nullptr;
    plat::Label* lblTopTitle = nullptr;
    plat::Label* lblTopDesc = nullptr;
    bool _haveMoreData = false;
    qint32 _curPageIndex = 0;
    qint32 _totalCount = 0;
    QVariant _crbtInfo;
    TrackInfoPtr _curSelTrk;
    qint32 _curSetupCategory = 0;
    plat::Action _target;
    QVariantList _listData;
    QPointer<plat::View> _refTableH;
    bool _reloading_h = false;
    QPointer<plat::View> _refTableF;
    bool _reloading_f = false;
    QString _delegateName;
    std::function<void()> _actionColorListCallback;

private:
    static void showLoadingInner(bool spinner, QString text, bool autoHide);
    static void endResult(int serial);
    static void placeToast(bool spinner, QString text);
    static void hiddeLoad_anywayInner();
    static void placeLock(QWidget* parent, const QRectF& frame, plat::ViewController* owner);
};
