/*
 * Lays full-screen overlays over the hub's view and moves from one to the next, each closed
 * overlay starting the following step a second later. start() begins with the guide or skips it;
 * showGuideInstall then tries the splash, and showDebWinzard ends the chain with chainEnded. The
 * overlay pointers double as state: a close handler sets them to null at once, so late taps,
 * timers and scroll signals find nothing to act on. While an overlay is up the hub's view covers
 * the whole screen, and closing it gives the view its usual frame back.
 */
#include "navigation/StartupChain.h"

#include "core/Global.h"
#include "platform/MainThread.h"
#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/UserDefaults.h"
#include "shell/Interruption.h"
#include "shell/UIPicPageControl.h"

#include <cmath>

namespace {

constexpr qreal kPageWidth = 320;
// Only the order of the two depths matters: enterFullScreen raises whichever sibling has the
// larger one, so the guide stays above a splash.
constexpr int kGuideDepth = 100;
constexpr int kSplashDepth = 90;

} // namespace

StartupChain::StartupChain(plat::View* hubView, QObject* parent)
    : QObject(parent)
    , m_hubView(hubView)
{
}

// The close handlers null these pointers after deleteLater, so nothing is deleted twice. The
// buttons, pictures and scroll view are children of the overlays and go with them.
StartupChain::~StartupChain()
{
    delete viewFeatures;
    delete controlMarketing;
}

int StartupChain::guidePictureCount(int edition)
{
    // The guide loads help_1 up to this number, in a tall and a short form, so the bundled
    // pictures have to match the count.
    return edition == 8 ? 4 : 5;
}

QRectF StartupChain::startButtonFrame(int edition, bool tallScreen, int lastIndex)
{
    qreal w = 0, h = 0, y = 0;
    switch (edition) {
    case 2:
    case 7:
        w = 192, h = 40, y = tallScreen ? 447 : 398;
        break;
    case 3:
    case 5:
        w = 170, h = 44, y = tallScreen ? 435 : 367;
        break;
    case 4:
    case 6:
        w = 170, h = 44, y = tallScreen ? 382 : 318;
        break;
    default:
        break;
    }
    // Centres the button on the last page, in the scroll view's content coordinates. Edition 2 on
    // a tall screen with five pictures (lastIndex 4) gives x = 320 * 4 + (320 - 192) / 2 = 1344, y
    // = 447, size 192 by 40. An edition not listed keeps a size of zero.
    return QRectF(kPageWidth * lastIndex + (kPageWidth - w) / 2, y, w, h);
}

// Splits at the first bar only: "12|a|b" gives id 12 and the name "a|b". A left part that is no
// number gives id 0, and without a bar the track keeps its defaults; the result is not null in
// either case.
TrackInfoPtr StartupChain::trackOfLink(const QString& adlink)
{
    auto track = std::make_shared<TrackInfo>();
    const qsizetype bar = adlink.indexOf(u'|');
    if (bar >= 0) {
        track->partid = adlink.left(bar).toLongLong();
        track->trkName = adlink.mid(bar + 1);
    }
    return track;
}

// The guide comes only when hasShowNewFeatures() returns true; on false the chain goes straight on
// to the splash. With no splash to show, chainEnded is then emitted before start() returns, so
// connect to it beforehand.
void StartupChain::start()
{
    if (!Global::hasShowNewFeatures()) {
        showGuideInstall();
        return;
    }
    // A launch through "gtdiy://" goes straight to the studio: no chain.
    if (!plat::UserDefaults::value(Global::kUrlKey).isValid())
        loadNewFeaturesView();
}

void StartupChain::enterFullScreen(QWidget* overlay, int depth)
{
    const qreal screen = Global::maxScreenHeight();
    if (!m_hubView)
        return;
    m_hubView->setFrame(QRectF(0, 0, kPageWidth, screen));
    // The cast is unchecked: whatever is passed as overlay must really be a plat::View.
    static_cast<plat::View*>(overlay)->setFrame(QRectF(0, 0, kPageWidth, screen));
    // The loop below compares this property. Views that never got one read as 0, so the hub's
    // ordinary views are not raised above an overlay.
    overlay->setProperty("depth", depth);
    m_hubView->addSubview(overlay);
    // The deeper overlay stays on top.
    for (QWidget* sibling : m_hubView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (sibling->property("depth").toInt() > depth)
            sibling->raise();
}

void StartupChain::leaveFullScreen()
{
    if (m_hubView)
        m_hubView->setFrame(QRectF(0, 20, kPageWidth, Global::maxContentScreenHeight()));
}

void StartupChain::loadNewFeaturesView()
{
    const bool tall = Global::isIPhone5();
    const qreal screen = Global::maxScreenHeight();
    const int count = guidePictureCount(Global::currentTarget());
    // A repeated call frees the earlier guide with its children; the pointers into it are all set
    // anew below.
    delete viewFeatures;
    viewFeatures = new plat::View(nullptr, QRectF(0, 0, kPageWidth, screen));
    myScroll = new plat::ScrollView(viewFeatures, QRectF(0, 0, kPageWidth, screen));
    myScroll->setBounces(false);
    for (int i = 0; i < count; ++i) {
        auto* picture = new plat::ImageView(myScroll->contentView(), QRectF(kPageWidth * i, 0, kPageWidth, screen));
        picture->setImageNamed(tall ? QStringLiteral("help_%1-568h@2x.jpg").arg(i + 1)
                                    : QStringLiteral("help_%1.jpg").arg(i + 1));
    }
    btnStart = new plat::Button(myScroll->contentView(), startButtonFrame(Global::currentTarget(), tall, count - 1));
    // The pictures draw no controls (the help page shows them too, where a
    // drawn button would do nothing): the button and the dots draw themselves.
    const QColor startRed(0xC5, 0x35, 0x2D);
    btnStart->setBackgroundColor(Qt::white);
    btnStart->setCornerRadius(btnStart->height() / 2.0);
    btnStart->setTitle(QStringLiteral("开始体验"));
    btnStart->setFont(plat::Fonts::bold(18));
    btnStart->setTitleColor(startRed);
    btnStart->setTitleColor(startRed.lighter(150), plat::Button::Highlighted);
    connect(btnStart, &plat::Button::tapped, this, &StartupChain::onFaturesStartClick);
    // Placed on the overlay, not in the scrolled content, so the dots stay put while the pictures
    // move. The start button is in the content and comes into view with the last picture.
    pageControl = new UIPicPageControl(viewFeatures, QRectF(0, screen - 36, kPageWidth, 36));
    pageControl->setNumberOfPages(count);
    pageControl->setUserInteractionEnabled(false);
    myScroll->setContentSize(QSizeF(kPageWidth * count, screen));
    connect(myScroll, &plat::ScrollView::didScroll, this, &StartupChain::scrollViewDidScroll);
    connect(myScroll, &plat::ScrollView::didEndDragging, this, [this] {
        // Paging: the guide settles on the nearest picture.
        const qreal page = std::round(myScroll->contentOffset().x() / kPageWidth);
        // An offset of 500 gives 500 / 320 = 1.56, rounded to page 2, and scrolls to 640. The move
        // is animated, and its end signal runs the clamp once more.
        myScroll->setContentOffset(QPointF(page * kPageWidth, 0), true);
    });
    connect(myScroll, &plat::ScrollView::didEndScrollingAnimation, this, &StartupChain::scrollViewDidEndDecelerating);
    const QPixmap background = plat::Images::named(tall ? QStringLiteral("bg-568h@2x.png") : QStringLiteral("bg.png"));
    auto* backdrop = new plat::ImageView(viewFeatures, viewFeatures->bounds());
    backdrop->setImage(background);
    // Made after the scroll view, the backdrop would otherwise cover it.
    backdrop->lower();
    enterFullScreen(viewFeatures, kGuideDepth);
}

qreal StartupChain::clampOffset()
{
    const QPointF offset = myScroll->contentOffset();
    // The furthest offset at which a whole page still shows: five pictures are 1600 wide, so 1280.
    // The std::max below keeps the upper bound from dropping under 0, which std::clamp does not
    // allow.
    const qreal maxX = myScroll->contentSize().width() - kPageWidth;
    const qreal x = std::clamp(offset.x(), qreal(0), std::max(qreal(0), maxX));
    // Writes back only a changed offset. Setting it can bring scrollViewDidScroll round again, and
    // that second pass then finds nothing to correct and stops.
    if (x != offset.x() || offset.y() != 0)
        myScroll->setContentOffset(QPointF(x, 0), false);
    return x;
}

void StartupChain::scrollViewDidScroll()
{
    if (!myScroll)
        return;
    const qreal x = clampOffset();
    const qreal width = myScroll->frame().width();
    // Switches at the middle of a page: x = 159 gives floor(-0.003) + 1 = 0, x = 160 gives 0 + 1 =
    // 1. A bare int cast would round -0.003 up to 0 and switch too early.
    pageControl->setCurrentPage(int(std::floor((x - width / 2) / width)) + 1);
    pageControl->updateDots();
}

void StartupChain::scrollViewDidEndDecelerating()
{
    if (myScroll)
        clampOffset();
}

void StartupChain::changePage()
{
    if (myScroll)
        myScroll->setContentOffset(QPointF(kPageWidth * pageControl->currentPage(), 0), true);
}

void StartupChain::onFaturesStartClick()
{
    if (!viewFeatures)
        return; // a second tap before the guide went away
    leaveFullScreen();
    // The tap comes from a button inside this view, so the view must outlive the signal still
    // being delivered; a plain delete would destroy the sender.
    viewFeatures->deleteLater();
    viewFeatures = nullptr;
    myScroll = nullptr;
    pageControl = nullptr;
    btnStart = nullptr;
    // Only the start button records the version. removeFeaturesView does not, and it doesn't go on
    // to the next step either.
    plat::UserDefaults::setValue(Global::kLastCurVersionKey, Global::version());
    plat::UserDefaults::synchronize();
    plat::MainThread::callLater(this, 1000, [this] { showGuideInstall(); });
}

void StartupChain::removeFeaturesView()
{
    leaveFullScreen();
    if (viewFeatures)
        plat::View::removeFromSuperview(viewFeatures);
}

void StartupChain::showGuideInstall()
{
    if (showMarketing())
        return; // the splash's close goes on
    showDebWinzard();
}

bool StartupChain::showMarketing()
{
    // At most one splash per chain object, even if this step is reached again.
    if (m_splashShown || !listAdMarketing)
        return false;
    // Walks the advertisements in order and stops at the first item of type 1. Items of type 3 met
    // before it open their address on the way; those after it are not reached.
    for (const MarketingInfo& ad : listAdMarketing()) {
        for (const AdContentInfo& item : ad.adContentList) {
            if (item.adcontype == 1) {
                m_splashShown = true;
                _marketingInfo = ad;
                const qreal screen = Global::maxScreenHeight();
                controlMarketing = new plat::Button(nullptr, QRectF(0, 0, kPageWidth, screen));
                imgBgMarketing = new plat::ImageView(controlMarketing, QRectF(0, 0, kPageWidth, screen));
                imgBgMarketing->setImage(QPixmap::fromImage(item.img()));
                // Lets a tap on the picture through to controlMarketing beneath, whose tapped
                // signal follows the link.
                imgBgMarketing->setUserInteractionEnabled(false);
                btnCloseMarketing = new plat::Button(controlMarketing, QRectF(276, 24, 34, 34));
                btnCloseMarketing->setImage(QStringLiteral("btn_close_marketing.png"));
                connect(controlMarketing, &plat::Button::tapped, this, &StartupChain::onMarketContentClick);
                connect(btnCloseMarketing, &plat::Button::tapped, this, &StartupChain::onMarketCloseClick);
                enterFullScreen(controlMarketing, kSplashDepth);
                // A link leaves the splash as its close button does, not under its pages.
                Interruption::endsWithInterruptions(controlMarketing, [this] { onMarketCloseClick(); });
                Global::setShowControlMarketing(true);
                MarketingManager::instance()->notifiAfterDisplayMarketing();
                return true;
            }
            if (item.adcontype == 3) {
                if (item.adbtype == QStringLiteral("0"))
                    Global::openInnerBrowser(item.adcontent);
                else if (item.adbtype == QStringLiteral("1"))
                    plat::Outside::openUrl(item.adcontent);
            }
        }
    }
    return false;
}

void StartupChain::onMarketContentClick()
{
    if (!_marketingInfo)
        return;
    // A copy, because onMarketCloseClick resets _marketingInfo and the last case still uses the
    // advertisement after closing.
    const MarketingInfo ad = *_marketingInfo;
    // Types 0 and 3 only close the splash; a type not listed leaves it up.
    switch (ad.adlinktype) {
    case 0:
    case 3:
        onMarketCloseClick();
        break;
    case 1:
        if (ad.adltype == 0)
            Global::openInnerBrowser(ad.adlink);
        else if (ad.adltype == 1)
            plat::Outside::openUrl(ad.adlink);
        plat::MainThread::callLater(this, 1000, [this] { onMarketCloseClick(); });
        break;
    case 2:
        Global::setSetupCategory(3);
        if (openRingList)
            openRingList(trackOfLink(ad.adlink));
        onMarketCloseClick();
        break;
    case 4:
        Global::setSetupCategory(3);
        onMarketCloseClick();
        if (openStudioForAd)
            openStudioForAd(ad);
        break;
    default:
        break;
    }
}

void StartupChain::onMarketCloseClick()
{
    // The delayed close of a link and a tap on the close button may both come.
    if (!controlMarketing)
        return;
    leaveFullScreen();
    controlMarketing->deleteLater();
    controlMarketing = nullptr;
    imgBgMarketing = nullptr;
    btnCloseMarketing = nullptr;
    _marketingInfo.reset();
    plat::MainThread::callLater(this, 1000, [this] { showDebWinzard(); });
}

void StartupChain::showDebWinzard()
{
    // Only editions 5 to 7 have a jailbreak edition to offer; this build is
    // edition 2, so the chain ends here.
    emit chainEnded();
}
