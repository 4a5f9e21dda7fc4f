#pragma once

#include "catalogue/MarketingManager.h"
#include "core/TrackInfo.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class UIPicPageControl;
namespace plat {
class Button;
class ImageView;
class ScrollView;
class View;
} // namespace plat

// The full-screen screens after the hub has loaded, one after the other: the
// feature guide on the first start of a version, the marketing splash of a
// pop-up advertisement, and the install guide step. The hub owns one and
// runs start() at the end of its load.
class StartupChain : public QObject
{
    Q_OBJECT
public:
    explicit StartupChain(plat::View* hubView, QObject* parent = nullptr);
    ~StartupChain() override;

    // The hub's openers (RootViewController::gotoRingListController_trk and
    // RootViewController::gotoDIYController with the tapped advertisement).
    std::function<void(const TrackInfoPtr&)> openRingList;
    std::function<void(const MarketingInfo&)> openStudioForAd;
    // The pop-up advertisements.
    std::function<QList<MarketingInfo>()> listAdMarketing = [] { return MarketingManager::instance()->listAdMarketing(); };

    void start();

    void loadNewFeaturesView();
    void onFaturesStartClick();
    void removeFeaturesView();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    void changePage();

    void showGuideInstall();
    bool showMarketing();
    void onMarketContentClick();
    void onMarketCloseClick();
    void showDebWinzard();

    // Pictures of the guide for an edition, and the start button's frame on
    // the page of the last one (empty for editions without one).
    static int guidePictureCount(int edition);
    static QRectF startButtonFrame(int edition, bool tallScreen, int lastIndex);
    // The track that a ring-list link ("12|name") names.
    static TrackInfoPtr trackOfLink(const QString& adlink);

    plat::View* viewFeatures = nullptr;
    plat::ScrollView* myScroll = nullptr;
    UIPicPageControl* pageControl = nullptr;
    plat::Button* btnStart = nullptr;
    plat::Button* controlMarketing = nullptr;
    plat::ImageView* imgBgMarketing = nullptr;
    plat::Button* btnCloseMarketing = nullptr;
    std::optional<MarketingInfo> _marketingInfo;

signals:
    // The chain has nothing more to show in this launch.
    void chainEnded();

private:
    void enterFullScreen(QWidget* overlay, int depth);
    void leaveFullScreen();
    qreal clampOffset();

    QPointer<plat::View> m_hubView;
    bool m_splashShown = false;
};
