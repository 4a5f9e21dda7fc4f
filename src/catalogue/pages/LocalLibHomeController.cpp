/*
 * Switches between two list pages inside one body view, under a title bar and a strip of two tabs.
 * _flagTag holds the current tab, and -1 means none has been shown yet. A tap stores the new tag
 * and calls doLoadData, which swaps the list views through show and then has the visible list
 * reload its records. Both lists are created with the page.
 */
#include "catalogue/pages/LocalLibHomeController.h"

#include "catalogue/pages/LocalDownListController.h"
#include "catalogue/pages/LocalRecListController.h"
#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "playback/PlayUtil.h"

using namespace plat;

namespace {

// The tab strip fills the 44 points between these two: buttons 40 high, then the 4 point marker at
// y 40.
constexpr qreal kTabTop = 50;
constexpr qreal kBodyTop = 94;

} // namespace

LocalLibHomeController::LocalLibHomeController(QObject* parent) : PageBase(parent)
{
    _localDownlist = new LocalDownListController(this);
    _localReclist = new LocalRecListController(this);
}

void LocalLibHomeController::viewDidLoad()
{
    PageBase::viewDidLoad();
    // Loading the view resets the tab, so a tag set before that does not last and the first
    // doLoadData opens the downloads.
    _flagTag = -1;
    viewTop = new View(view(), QRectF(0, 0, 320, kTabTop));
    auto* bg = new ImageView(viewTop, QRectF(0, 0, 320, kTabTop));
    bg->setImageNamed(QStringLiteral("top_bg.png"));
    lblTopTitle = new Label(viewTop, QRectF(60, 12, 200, 26));
    lblTopTitle->setFont(Fonts::bold(17));
    lblTopTitle->setTextColor(Qt::white);
    lblTopTitle->setAlignment(Qt::AlignCenter);
    lblTopTitle->setText(QStringLiteral("本地铃声列表"));
    btnBack = new Button(viewTop, QRectF(6, 9, 50, 32));
    btnBack->setBackgroundImage(QStringLiteral("btn_back.png"));
    btnBack->addTarget(Action(this, [this] { popBack(); }));

    auto* tabs = new View(view(), QRectF(0, kTabTop, 320, kBodyTop - kTabTop));
    tabs->setBackgroundColor(QColor(248, 248, 248));
    const auto makeTab = [tabs, this](qreal x, const QString& title, int tag) {
        auto* b = new Button(tabs, QRectF(x, 0, 160, 40));
        b->setTitle(title, Button::Normal);
        b->setTitle(title, Button::Highlighted);
        b->setTitleColor(QColor(90, 90, 90), Button::Normal);
        b->setTitleColor(QColor(40, 130, 210), Button::Highlighted);
        b->setTitleColor(QColor(40, 130, 210), Button::Selected);
        b->setFont(Fonts::system(15));
        b->setProperty("tag", tag);
        b->addTarget(Action(this, [this, b] { onItemClick(b); }));
        return b;
    };
    btnDownlist = makeTab(0, QStringLiteral("下载列表"), 0);
    btnReclist = makeTab(160, QStringLiteral("个性录制"), kRecTag);
    imgSelMask = new ImageView(tabs, QRectF(0, 40, 160, 4));
    imgSelMask->setBackgroundColor(QColor(40, 130, 210));
    viewBody = new View(view(), QRectF(0, kBodyTop, 320, 366 + Global::adaptiveScreenHeith()));
}

void LocalLibHomeController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    // Playback stops each time the page appears.
    PlayUtil::stop();
}

// Takes the other list's view out before adding this one, so the body holds a single list, then
// fits it to the body's current height. Any list other than the downloads counts as the recordings
// tab, with the marker at x 160.
void LocalLibHomeController::show(PageBase* list, PageBase* other, bool moveMarker)
{
    View::removeFromSuperview(other->view());
    viewBody->addSubview(list->view());
    list->view()->setFrame(QRectF(0, 0, 320, viewBody->frame().height()));
    list->view()->show();
    if (moveMarker)
        imgSelMask->setFrame(QRectF(list == _localDownlist ? 0 : 160, 40, 160, 4));
    btnDownlist->setSelected(list == _localDownlist);
    btnReclist->setSelected(list != _localDownlist);
}

void LocalLibHomeController::doLoadData()
{
    // Makes sure the view is loaded first, since show needs the body, marker and buttons built
    // there.
    view();
    if (_flagTag == -1) {
        _flagTag = 0;
        // The marker is built under the downloads tab at x 0, so the first showing has no need to
        // move it.
        show(_localDownlist, _localReclist, false);
        _localDownlist->doLoadData();
    } else if (_flagTag == 0) {
        show(_localDownlist, _localReclist, true);
        _localDownlist->doLoadData();
    } else {
        show(_localReclist, _localDownlist, true);
        _localReclist->doLoadData();
    }
}

void LocalLibHomeController::onItemClick(Button* tab)
{
    const int tag = tab->property("tag").toInt();
    if (tag == _flagTag)
        return;
    // Set before the load, because doLoadData picks the list by this tag. A tap on the current tab
    // has already returned, so it does not reload.
    _flagTag = tag;
    doLoadData();
}
