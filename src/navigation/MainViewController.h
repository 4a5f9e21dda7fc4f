#pragma once

#include "core/TrackInfo.h"
#include "shell/PageBase.h"

#include <QPointer>
#include <QVariantMap>

#include <optional>

class LibHomeController;
class XRSegmentControl;
namespace plat {
class Button;
class ImageView;
class Label;
class View;
} // namespace plat

// The home page: the category segment and the menu button with its unread
// badge on top, one of four embedded pages in the body (library, DIY studio,
// activities, friends) chosen by the foot tabs, and the "gtdiy://" entry
// through which another application opens the studio.
class MainViewController : public PageBase
{
    Q_OBJECT
public:
    explicit MainViewController(QObject* parent = nullptr);
    ~MainViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void setupSegmentControl();
    void segmentOnChanged();
    int getIndexOfSegment() const;
    // The action of the four foot tabs; tag 0 library, 1 DIY, 2 activities, 3 friends.
    void footBtn_Clicked(plat::Button* button);

    void onMenuClick();
    void onSettingClick();
    void onMyCaseClick();
    void onRingDiyClick();
    void onSetupClick(plat::Button* button);
    void onDoneClick();
    void didEditItems();
    void doShowDoneBtn();
    // The 活动 tab's bar: 作品 (the works waiting on the device) beside 设置.
    void onDisplayMyCaseButton();
    void refreshMessageCount();
    void addressUpdate() override;
    void hideViewTop();
    void showViewTop();
    void showViewMask();
    void hideViewMask();
    void stopDIY();
    // A page opened over this one while it shows the studio is a way out of
    // the studio: its work is settled first, the studio set up anew, then open runs.
    void leaveStudioThen(std::function<void()> open);
    // This page shows (true) or is covered or left (false): the page in the
    // body is told the same.
    void showViewWithStatus(bool appear);
    void gotoUserCenterAfterLogined();
    void actionAfterCheckTel();
    void CallbackAfterLoginFinished();
    void CallbackOnLoginUnsuccessful();
    // The advertisement panel's link, by its kind (1 address, 2 ring list, 4 studio).
    void onBtnDivContentClick(int adlinktype, const QString& adlink);
    // A ring-list track from a kind-2 link "partid|name".
    static TrackInfoPtr trackFromAdLink(const QString& adlink);

    // Parses the stored "gtdiy://" URL (user defaults "url") and acts on it.
    void openSchemaURL();
    // The query of a URL as the entry reads it: the text after the last "?",
    // pieces split at "&", each "key=value" (a later key wins).
    static QVariantMap schemaParameters(const QString& url);
    // The track last handed to the studio by a URL.
    TrackInfoPtr schemaTrack() const { return schemaTrack_; }

    plat::Button* btnMenu() const { return _btnMenu; }
    int bottomBtnTag() const { return _bottomBtnTag; }
    void setBottomBtnTag(int tag) { _bottomBtnTag = tag; }
    plat::ViewController* friendManager() const { return _friendManager; }
    // The library home of the first tab, when it is wired in.
    LibHomeController* libraryHome() const;
    int currentSegmentIndex = 0;

    // The views, named as the page names them (tests read them).
    plat::View* viewBody = nullptr;
    plat::View* viewFoot = nullptr;
    plat::View* mainView = nullptr;
    plat::View* viewMask = nullptr;
    plat::ImageView* imgShade = nullptr;
    plat::Label* lblSmall = nullptr;
    plat::Label* lblTest = nullptr;
    plat::Button* btnChimLorup = nullptr;
    plat::Button* btnDIY = nullptr;
    plat::Button* btnActivity = nullptr;
    plat::Button* btnUserManager = nullptr;
    plat::Button* btnSet = nullptr;
    plat::Button* btnDone = nullptr;
    plat::Button* btnMyCase = nullptr;
    plat::Button* btnRingDiy = nullptr;
    plat::Button* aimuBtn = nullptr;
    XRSegmentControl* segmentedControl() const { return _segmentedControl; }
    // What the body shows now: the embedded page's view.
    QWidget* bodyContent() const;

    static inline const QString kTitleDiy = QStringLiteral("DIY");
    static inline const QString kTitleActivity = QStringLiteral("活动");
    static inline const QString kTitleFriends = QStringLiteral("好友设置");

private:
    void buildViews();
    plat::Button* makeTab(int tag, const QString& title, const QString& icon);
    void selectTab(plat::Button* tab, bool selected);
    void deselectTabs();
    // Every change of what the body shows goes through here: the page leaving
    // is told it is hidden, the page coming that it is shown (while this page
    // shows). No frame: the page's view keeps its own.
    void showInBody(plat::ViewController* page, std::optional<QRectF> frame);
    void tellBodyPage(bool shown);
    // The studio a "gtdiy://" link with action diy asks for.
    void openStudioForLink(const QVariantMap& parameters);
    // The studio set up as the DIY tab shows it.
    void bindStudioForTab();
    void showStudioInBody();
    bool studioEmbedded() const;
    QRectF libraryFrame() const;
    qreal adaptive() const;

    XRSegmentControl* _segmentedControl = nullptr;
    plat::Button* _btnMenu = nullptr;
    QPointer<plat::ViewController> _libHome;
    QPointer<plat::ViewController> _ringDiy;
    QPointer<plat::ViewController> _activityHome;
    QPointer<plat::ViewController> _friendManager;
    // The page the body shows, whether it was told it is shown, and whether this page shows.
    QPointer<plat::ViewController> _bodyPage;
    bool _bodyPageShown = false;
    bool _shown = false;
    int _bottomBtnTag = 0;
    TrackInfoPtr schemaTrack_;
};
