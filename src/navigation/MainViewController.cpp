#include "navigation/MainViewController.h"
#include "catalogue/pages/ActivityHomeController.h"

#include "ringtones/pages/FriendManagerController.h"

#include "catalogue/pages/LibHomeController.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "navigation/PageRegistry.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/UserDefaults.h"
#include "playback/PlayUtil.h"
#include "shell/Interruption.h"
#include "shell/XRSegmentControl.h"
#include "studio/pages/PageRingDIY.h"

#include <QUrl>

using plat::Button;
using plat::Label;
using plat::View;

namespace {

const QColor kTabNormal(0x71, 0x70, 0x71);
const QColor kTabSelected(0x9b, 0x3a, 0x28);

RootViewController* hub()
{
    return RootViewController::loaded();
}

QString percentDecoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

MainViewController::MainViewController(QObject* parent) : PageBase(parent) {}

MainViewController::~MainViewController() = default;

LibHomeController* MainViewController::libraryHome() const
{
    return qobject_cast<LibHomeController*>(_libHome.data());
}

qreal MainViewController::adaptive() const
{
    return Global::adaptiveScreenHeith();
}

QRectF MainViewController::libraryFrame() const
{
    return QRectF(0, -50, 320, adaptive() + 410);
}

void MainViewController::viewDidLoad()
{
    PageBase::viewDidLoad();
    buildViews();
    lblTest->setVisible(Global::debugModeValue() != 0);
    aimuBtn->setEnabled(false);
    lblTopTitle->setText(Global::displayName());
    setupSegmentControl();

    _libHome = PageRegistry::make(QStringLiteral("LibHomeController"), this);
    showInBody(_libHome, libraryFrame());
    if (auto* library = libraryHome()) {
        // Its own top bar lies under this page's: searching, its search bar
        // moves up into view.
        library->searchFraming = [this](bool searching) { searching ? hideViewTop() : showViewTop(); };
        library->doLoadData();
    }
    if (RootViewController* root = hub())
        _ringDiy = root->getRingDiyController();
    _bottomBtnTag = 0;
}

void MainViewController::buildViews()
{
    View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    const qreal a = adaptive();
    v->setFrame(QRectF(0, 0, 320, h));
    mainView = new View(v, QRectF(0, 0, 320, h));

    viewBody = new View(mainView, QRectF(0, 50, 320, a + 360));
    viewBody->setBackgroundColor(QColor(0xf4, 0xf1, 0xec));

    viewTop = new View(mainView, QRectF(0, 0, 320, 50));
    auto* topBg = new plat::ImageView(viewTop, QRectF(0, 0, 320, 50));
    topBg->setImageNamed(QStringLiteral("nav_top_bg.png"));
    _btnMenu = new Button(viewTop, QRectF(6, 8, 44, 34));
    _btnMenu->setImage(QStringLiteral("nav_menu_icon.png"));
    _btnMenu->addTarget(plat::Action::of(this, &MainViewController::onMenuClick));
    lblSmall = new Label(viewTop, QRectF(36, 5, 16, 14));
    lblSmall->setFont(plat::Fonts::bold(10));
    lblSmall->setAlignment(Qt::AlignCenter);
    lblSmall->setCornerRadius(7);
    lblSmall->setBackgroundColor(Qt::red);
    lblSmall->setTextColor(Qt::white);
    lblSmall->hide();
    lblTopTitle = new Label(viewTop, QRectF(70, 10, 180, 30));
    lblTopTitle->setFont(plat::Fonts::bold(18));
    lblTopTitle->setTextColor(Qt::white);
    lblTopTitle->setAlignment(Qt::AlignCenter);
    // Left of the hub's unread badge (x 292 from the top), which sits on the button's corner.
    auto barButton = [this](const QString& title) {
        auto* b = new Button(viewTop, QRectF(248, 11, 48, 28));
        b->setBackgroundColor(QColor(255, 255, 255, 38));
        b->setCornerRadius(6);
        b->setTitle(title);
        b->setTitleColor(Qt::white);
        b->setTitleColor(QColor(0x2a, 0x9d, 0xf4), Button::Highlighted);
        b->setFont(plat::Fonts::bold(13));
        return b;
    };
    btnSet = barButton(QStringLiteral("设置"));
    btnSet->addTarget(plat::Action::of(this, &MainViewController::onSettingClick));
    btnDone = barButton(QStringLiteral("完成"));
    btnDone->addTarget(plat::Action::of(this, &MainViewController::onDoneClick));
    btnDone->hide();
    btnMyCase = barButton(QStringLiteral("作品"));
    // Left of 设置, clear of the title and of both badges.
    btnMyCase->setFrame(QRectF(194, 11, 48, 28));
    btnMyCase->addTarget(plat::Action::of(this, &MainViewController::onMyCaseClick));
    btnMyCase->hide();
    btnRingDiy = barButton(QStringLiteral("DIY"));
    btnRingDiy->addTarget(plat::Action::of(this, &MainViewController::onRingDiyClick));
    btnRingDiy->hide();
    aimuBtn = new Button(viewTop, QRectF(250, 10, 0, 30));
    aimuBtn->hide();
    lblTest = new Label(viewTop, QRectF(6, 40, 100, 10));
    lblTest->setFont(plat::Fonts::system(8));
    lblTest->setTextColor(Qt::yellow);
    lblTest->setText(QStringLiteral("DEBUG"));

    imgShade = new plat::ImageView(mainView, QRectF(0, 50, 320, 4));
    imgShade->setBackgroundColor(QColor(0, 0, 0, 40));
    imgShade->setUserInteractionEnabled(false);

    viewFoot = new View(mainView, QRectF(0, a + 410, 320, 50));
    auto* footBg = new plat::ImageView(viewFoot, QRectF(0, 0, 320, 50));
    footBg->setImageNamed(QStringLiteral("nav_bg.png"));
    btnChimLorup = makeTab(0, QStringLiteral("铃声库"), QStringLiteral("foot_lib"));
    btnDIY = makeTab(1, QStringLiteral("DIY"), QStringLiteral("foot_diy"));
    btnActivity = makeTab(2, QStringLiteral("活动"), QStringLiteral("foot_activity"));
    btnUserManager = makeTab(3, QStringLiteral("好友"), QStringLiteral("foot_friends"));
    selectTab(btnChimLorup, true);

    viewMask = new View(v, QRectF(0, 0, 320, h));
    viewMask->setBackgroundColor(QColor(0, 0, 0, 90));
    viewMask->hide();
}

Button* MainViewController::makeTab(int tag, const QString& title, const QString& icon)
{
    auto* b = new Button(viewFoot, QRectF(tag * 80, 0, 80, 50));
    b->setTag(tag);
    auto* picture = new plat::ImageView(b, QRectF(28, 5, 24, 24));
    picture->setImageNamed(icon + QStringLiteral(".png"));
    picture->setHighlightedImageNamed(icon + QStringLiteral("_cl.png"));
    picture->setUserInteractionEnabled(false);
    b->setTitle(title);
    b->setFont(plat::Fonts::system(11));
    b->setTitleInsets(QMarginsF(0, 30, 0, 3));
    b->setTitleColor(kTabNormal);
    b->setTitleColor(kTabSelected, Button::Highlighted);
    b->setTitleColor(kTabSelected, Button::Selected);
    b->addTarget(plat::Action(this, [this, b] { footBtn_Clicked(b); }));
    return b;
}

void MainViewController::setupSegmentControl()
{
    _segmentedControl = new XRSegmentControl(viewTop, QRectF(88, 11, 144, 28),
                                             {QStringLiteral("彩铃"), QStringLiteral("振铃"), QStringLiteral("短信铃")}, 1);
    _segmentedControl->setNormalImageItems({plat::Images::named(QStringLiteral("tb_1.png")),
                                            plat::Images::named(QStringLiteral("tb_2.png")),
                                            plat::Images::named(QStringLiteral("tb_3.png"))});
    _segmentedControl->setHighlightImageItems({plat::Images::named(QStringLiteral("tb_1_cr.png")),
                                               plat::Images::named(QStringLiteral("tb_2_cr.png")),
                                               plat::Images::named(QStringLiteral("tb_3_cr.png"))});
    _segmentedControl->setFont(plat::Fonts::system(12));
    _segmentedControl->setSelectedSegmentIndex(currentSegmentIndex);
    connect(_segmentedControl, &XRSegmentControl::valueChanged, this, &MainViewController::segmentOnChanged);
    viewTop->addSubview(_segmentedControl);
    lblTopTitle->hide();
}

void MainViewController::segmentOnChanged()
{
    const int index = _segmentedControl->selectedSegmentIndex();
    static const int categories[] = {3, 1, 2};
    if (index < 0 || index > 2)
        return;
    Global::setSetupCategory(categories[index]);
    Global::setEditRingtoneState(false);
    currentSegmentIndex = index;
    if (auto* library = libraryHome()) {
        library->doHideSearchView();
        library->doLoadData();
    }
}

int MainViewController::getIndexOfSegment() const
{
    return _segmentedControl ? _segmentedControl->selectedSegmentIndex() : -1;
}

QWidget* MainViewController::bodyContent() const
{
    const auto children = viewBody->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

void MainViewController::showInBody(plat::ViewController* page, std::optional<QRectF> frame)
{
    if (page != _bodyPage) {
        tellBodyPage(false);
        _bodyPage = page;
        _bodyPageShown = false;
    }
    for (QWidget* child : viewBody->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!page || child != page->view())
            View::removeFromSuperview(child);
    if (!page)
        return;
    if (frame)
        page->view()->setFrame(*frame);
    viewBody->addSubview(page->view());
    // A page back from the stack (the studio) is the home page's again: once
    // another tab takes its place, its steps are not those of a page that left.
    if (RootViewController* root = hub())
        root->takeBack(page);
    if (_shown)
        tellBodyPage(true);
}

void MainViewController::tellBodyPage(bool shown)
{
    if (!_bodyPage || _bodyPageShown == shown)
        return;
    // The one studio, pushed meanwhile, has left the body: the stack tells it.
    const bool inBody = _bodyPage->view()->parentWidget() == viewBody;
    if (shown && !inBody)
        return;
    _bodyPageShown = shown;
    if (!inBody)
        return;
    if (shown)
        _bodyPage->viewDidAppear(false);
    else
        _bodyPage->viewDidDisappear(false);
}

void MainViewController::selectTab(Button* tab, bool selected)
{
    tab->setSelected(selected);
    if (auto* picture = tab->findChild<plat::ImageView*>())
        picture->setHighlighted(selected);
}

void MainViewController::deselectTabs()
{
    for (Button* b : {btnChimLorup, btnDIY, btnActivity, btnUserManager})
        selectTab(b, false);
}

void MainViewController::footBtn_Clicked(Button* button)
{
    const int tag = button->tag();
    if (tag == 1 && btnDIY->isSelected())
        return;
    auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data());
    if (studio && studio->isRecording()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("正在录制中..."), QString());
        return;
    }
    stopDIY();
    _segmentedControl->hide();
    deselectTabs();
    btnMyCase->hide();
    PlayUtil::stop();
    if (_friendManager) {
        if (auto* friends = qobject_cast<FriendManagerController*>(_friendManager.data()))
            friends->didEditItems();
        btnDone->hide();
        refreshMessageCount();
    }
    if (studio) {
        // Leaving the tab is a way out of the studio like any other: a work not
        // settled is offered for saving while the next tab shows.
        studio->doSaveRecordFileThen({});
        studio->setIsFromBottom(false);
    }

    const qreal a = adaptive();
    switch (tag) {
    case 0:
        _bottomBtnTag = 0;
        setupSegmentControl();
        selectTab(btnChimLorup, true);
        // Other tabs and pages change the setup category; the library acts
        // for the segment it shows.
        if (auto* library = libraryHome())
            library->changeRingState(getIndexOfSegment());
        // A library that is searching comes back as it was.
        if (auto* library = libraryHome(); library && library->isShowSearchView())
            showInBody(_libHome, std::nullopt);
        else
            showInBody(_libHome, libraryFrame());
        break;
    case 1:
        _bottomBtnTag = 1;
        selectTab(btnDIY, true);
        Global::setSetupCategory(3);
        lblTopTitle->setText(kTitleDiy);
        lblTopTitle->show();
        // Takes left on the tab wait there to be finished.
        if (auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data()); !studio || !studio->holdsTakesOnly())
            bindStudioForTab();
        showStudioInBody();
        break;
    case 2:
        _bottomBtnTag = 2;
        selectTab(btnActivity, true);
        lblTopTitle->setText(kTitleActivity);
        lblTopTitle->show();
        onDisplayMyCaseButton();
        if (!_activityHome)
            _activityHome = PageRegistry::make(QStringLiteral("ActivityHomeController"), this);
        showInBody(_activityHome, QRectF(0, 0, 320, a + 360));
        if (auto* list = qobject_cast<ActivityHomeController*>(_activityHome.data()))
            list->doLoadData();
        Global::trackPageview(QStringLiteral("活动专区"));
        break;
    case 3:
        _bottomBtnTag = 3;
        selectTab(btnUserManager, true);
        lblTopTitle->setText(kTitleFriends);
        lblTopTitle->show();
        if (!_friendManager)
            _friendManager = PageRegistry::make(QStringLiteral("FriendManagerController"), this);
        showInBody(_friendManager, QRectF(0, 0, 320, a + 360));
        if (auto* friends = qobject_cast<FriendManagerController*>(_friendManager.data()))
            friends->doLoadData_action(plat::Action::of(this, &MainViewController::doShowDoneBtn));
        Global::trackPageview(QStringLiteral("好友管理"));
        break;
    default:
        break;
    }
}

void MainViewController::bindStudioForTab()
{
    if (auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data())) {
        studio->setIsFromBottom(true);
        studio->view()->setFrame(libraryFrame());
        studio->bindDataByCustomDiy();
    }
}

void MainViewController::showStudioInBody()
{
    if (auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data()))
        studio->setIsFromBottom(true);
    showInBody(_ringDiy, libraryFrame());
}

bool MainViewController::studioEmbedded() const
{
    return _ringDiy && _ringDiy->view()->parentWidget() == viewBody;
}

void MainViewController::onMenuClick()
{
    stopDIY();
    RootViewController* root = hub();
    QzMenuController* menu = root ? root->getMenuController() : nullptr;
    if (!menu)
        return;
    if (menu->menuFlag() & QzMenuController::ShowingLeft)
        menu->showRootController(true);
    else
        menu->showLeftController(true);
}

void MainViewController::onSettingClick()
{
    if (RootViewController* root = hub())
        root->gotoSettingView();
}

void MainViewController::onMyCaseClick()
{
    if (RootViewController* root = hub())
        root->gotoActivityCaseList();
}

void MainViewController::onRingDiyClick()
{
    onDoneClick();
    Global::setSetupCategory(3);
    if (RootViewController* root = hub())
        root->gotoDIYByCustomDiy();
}

void MainViewController::onSetupClick(Button* button)
{
    static const int categories[] = {1, 2, 3};
    const int tag = button->tag();
    if (tag >= 0 && tag <= 2) {
        Global::setSetupCategory(categories[tag]);
        Global::setEditRingtoneState(false);
    }
    if (RootViewController* root = hub())
        root->gotoLibHomeView();
}

void MainViewController::onDoneClick()
{
    if (!_friendManager)
        return;
    if (auto* friends = qobject_cast<FriendManagerController*>(_friendManager.data()))
        friends->doDone();
    btnDone->hide();
    refreshMessageCount();
}

void MainViewController::didEditItems()
{
    if (!_friendManager)
        return;
    btnDone->hide();
}

void MainViewController::doShowDoneBtn()
{
    btnDone->show();
    btnSet->hide();
    refreshMessageCount();
}

void MainViewController::onDisplayMyCaseButton()
{
    // 设置 stays: the unread badge shows only beside it.
    btnMyCase->show();
    btnDone->hide();
    btnRingDiy->hide();
    refreshMessageCount();
}

void MainViewController::refreshMessageCount()
{
    if (!lblSmall)
        return;
    const int count = Global::getMessageUnreadCount();
    lblSmall->setText(count > 9 ? QStringLiteral("N") : QString::number(count));
    lblSmall->setVisible(count >= 1 && btnSet->isVisible());
}

void MainViewController::addressUpdate()
{
    if (auto* page = qobject_cast<PageBase*>(_friendManager.data()))
        page->addressUpdate();
}

void MainViewController::hideViewTop()
{
    // As tall as the body, so that the search page's lists reach the foot bar.
    if (_libHome)
        _libHome->view()->setFrame(QRectF(0, 0, 320, adaptive() + 360));
}

void MainViewController::showViewTop()
{
    if (_libHome)
        _libHome->view()->setFrame(libraryFrame());
}

void MainViewController::showViewMask()
{
    viewMask->show();
    viewMask->raise();
}

void MainViewController::hideViewMask()
{
    viewMask->hide();
}

void MainViewController::stopDIY()
{
    if (auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data()))
        studio->stopEverything();
}

void MainViewController::leaveStudioThen(std::function<void()> open)
{
    auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data());
    if (!studio || !_shown || !studioEmbedded()) {
        open();
        return;
    }
    studio->doSaveRecordFileThen([home = QPointer<MainViewController>(this), studio = QPointer<PageRingDIY>(studio),
                                  open = std::move(open)] {
        // An ended work leaves the tab set up anew; takes not yet made a work stay, as over a tab change.
        if (home && !(studio && studio->holdsTakesOnly()))
            home->bindStudioForTab();
        open();
    });
}

void MainViewController::showViewWithStatus(bool appear)
{
    _shown = appear;
    tellBodyPage(appear);
}

void MainViewController::gotoUserCenterAfterLogined()
{
    RootViewController* root = hub();
    if (!root)
        return;
    const auto user = Global::getUserInfo();
    if ((!user || user->istruemobile() != 1) && !(user && user->spinfo()))
        root->gotoCheckTel_action(plat::Action::of(this, &MainViewController::actionAfterCheckTel));
    else
        root->gotoUserCenter_action(plat::Action());
}

void MainViewController::actionAfterCheckTel()
{
    if (RootViewController* root = hub())
        root->gotoUserCenter_action(plat::Action());
}

void MainViewController::CallbackAfterLoginFinished()
{
    PageBase::hiddeLoad_anyway();
}

void MainViewController::CallbackOnLoginUnsuccessful()
{
    PageBase::hiddeLoad_anyway();
}

void MainViewController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    if (_friendManager && _friendManager->view()->parentWidget())
        Global::trackPageview(QStringLiteral("好友管理"));
    else
        Global::trackPageview(QStringLiteral("设置铃声"));
    refreshMessageCount();
    if (_segmentedControl && !_segmentedControl->isHidden()) {
        if (auto* library = libraryHome())
            library->changeRingState(getIndexOfSegment());
    }
    if (btnDIY->isSelected()) {
        // The DIY tab makes ring-back tones, whatever the pages that were
        // over the home page chose (as the library acts for its segment).
        Global::setSetupCategory(3);
        Global::setEditRingtoneState(false);
        // The one studio, pushed meanwhile, returns to the DIY tab, set up for
        // the tab again unless it still holds a work to save.
        if (!studioEmbedded()) {
            if (auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data()); studio && studio->canLeave())
                bindStudioForTab();
            showStudioInBody();
        }
    }
    // The page in the body appears with this one: the library then hears
    // the ring-back tone manager and reports a setting finished elsewhere.
    showViewWithStatus(true);
}

void MainViewController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    showViewWithStatus(false);
}

TrackInfoPtr MainViewController::trackFromAdLink(const QString& adlink)
{
    auto track = std::make_shared<TrackInfo>();
    const int bar = adlink.indexOf(u'|');
    if (bar >= 0) {
        track->partid = adlink.left(bar).trimmed().toLongLong();
        track->trkName = adlink.mid(bar + 1);
    }
    return track;
}

void MainViewController::onBtnDivContentClick(int adlinktype, const QString& adlink)
{
    RootViewController* root = hub();
    switch (adlinktype) {
    case 1:
        plat::Outside::openUrl(adlink);
        break;
    case 2:
        Global::setSetupCategory(3);
        Global::trackPageview(QStringLiteral("专题页"));
        if (root)
            root->gotoRingListController_trk(trackFromAdLink(adlink));
        break;
    case 4:
        Global::setSetupCategory(3);
        // The advertisement record comes with the advertisement service.
        if (root)
            root->gotoDIYController(std::nullopt);
        break;
    default:
        break;
    }
}

QVariantMap MainViewController::schemaParameters(const QString& url)
{
    const int mark = url.lastIndexOf(u'?');
    const QString query = mark >= 0 ? url.mid(mark + 1) : url;
    QVariantMap parameters;
    for (const QString& piece : query.split(u'&')) {
        const QStringList parts = piece.split(u'=');
        if (parts.size() >= 2)
            parameters.insert(parts.at(0), parts.at(1));
    }
    return parameters;
}

void MainViewController::openSchemaURL()
{
    using plat::UserDefaults;
    schemaTrack_.reset();
    const QString url = UserDefaults::stringValue(Global::kUrlKey);
    if (url.isEmpty())
        return;
    UserDefaults::remove(Global::kUrlKey);
    const QVariantMap parameters = schemaParameters(url);

    if (parameters.contains(QStringLiteral("backurl")))
        UserDefaults::setValue(Global::kBackUrlKey,
                               percentDecoded(parameters.value(QStringLiteral("backurl")).toString()));
    else
        UserDefaults::remove(Global::kBackUrlKey);
    UserDefaults::synchronize();

    if (parameters.value(QStringLiteral("action")).toString() != QStringLiteral("diy"))
        return;

    // Whatever is open on screen ends, whichever page opened it, and its
    // owner lets go of what it held for the answer; the studio's save
    // question, if asked already, answers for the link, a conversion under
    // way finishes first, and an activity work being named is kept by the
    // studio under the name it gives it. A forced update's prompt stays, and
    // no studio opens under it.
    auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data());
    if (!Interruption::endWhatIsOpen(studio ? QList<VJDialog*>{studio->saveQuestion(), studio->compressAlert().data(),
                                                               studio->namingDialog()}
                                            : QList<VJDialog*>{}))
        return;
    // What the studio holds is settled first (saved or let go); the link acts on the answer.
    const auto act = [home = QPointer<MainViewController>(this), parameters] {
        if (home)
            home->openStudioForLink(parameters);
    };
    if (studio)
        studio->doSaveRecordFileThenBind(act);
    else
        act();
}

void MainViewController::openStudioForLink(const QVariantMap& parameters)
{
    RootViewController* root = hub();
    auto* studio = qobject_cast<PageRingDIY*>(_ringDiy.data());
    if (parameters.contains(QStringLiteral("name"))) {
        // The name may end up in a file name: it is made safe like any outside text.
        const QString name = plat::Paths::safeName(percentDecoded(parameters.value(QStringLiteral("name")).toString()));
        if (!name.isEmpty()) {
            auto track = std::make_shared<TrackInfo>();
            track->trkName = name;
            track->trkID = parameters.value(QStringLiteral("code")).toString().toLongLong();
            schemaTrack_ = track;
            // The studio makes the kind of tone the page the user was on
            // makes; a page that makes none (the user centre, a picker) or a
            // contact's template being chosen leaves it making ring-back
            // tones, as do the tabs but the library's, whatever a page
            // before them chose.
            const int found = Global::getCurrentSetupCategory();
            const bool ringBackTab = root && root->currentController() == root->getMenuController()
                                     && !btnChimLorup->isSelected();
            const bool kindOfPage = found >= 1 && found <= 3 && !Global::isEditRingtoneState() && !ringBackTab;
            if (studio)
                studio->holdSetupCategory(kindOfPage ? found : 3);
            if (root)
                root->gotoDIYByCustomDiy();
            if (studio)
                studio->Callback_doLoadTrack(track);
            return;
        }
    }

    // Free recording in the home page's body, once the home page is back on
    // top: whatever is pushed over it leaves first.
    Global::setSetupCategory(3);
    Global::setEditRingtoneState(false);
    _segmentedControl->hide();
    deselectTabs();
    btnMyCase->hide();
    selectTab(btnDIY, true);
    lblTopTitle->setText(kTitleDiy);
    lblTopTitle->show();
    // Bound for the tab, as the tab binds it, even when an earlier link pushed it.
    bindStudioForTab();
    // The one studio, pushed by an earlier link, is taken into the body by
    // the home page once it is back on top.
    if (!(root && studio && root->isExists(studio)))
        showStudioInBody();
    if (!root)
        return;
    // The side menu the pushed pages came from closes with them.
    if (QzMenuController* menu = root->getMenuController(); menu && (menu->menuFlag() & QzMenuController::ShowingLeft))
        menu->showRootController(true);
    root->doPopToRootViewControllerAnimated(true);
}
