/*
 * Plays launches of the program: a guide on its first start, then an advertisement splash if one
 * is due, then the chainEnded signal. The clock is manual, so the one-second pauses between these
 * steps pass only when a test advances it. An advertisement has to be stored on disk before
 * makeChain(), which filters the cache and builds the chain that a test then starts. While the
 * guide or the splash is up, the hub covers the whole screen, and it goes back to its place below
 * the top 20 points afterwards. Taps on the splash end in recording callbacks or in the record of
 * addresses opened outside.
 */
#include "tests/navigation/UpdateFixture.h"

#include "navigation/StartupChain.h"
#include "platform/Clock.h"
#include "platform/Outside.h"
#include "platform/PropertyList.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/UserDefaults.h"
#include "shell/Interruption.h"
#include "shell/UIPicPageControl.h"
#include "tests/support/RenderToPng.h"

#include <QImage>
#include <QSignalSpy>
#include <algorithm>

namespace {

// Adds a hub view, a manual clock and a startup chain to the update fixture. The base SetUp() must
// run first because it makes the window that holds the hub.
class Chain : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        plat::Clock::setManual(true);
        // The hub leaves the top 20 points of the 480-point screen free; the tests watch this
        // frame grow to the full screen and shrink back.
        hub = new plat::View(nullptr, QRectF(0, 20, 320, 460));
        hub->setBackgroundColor(Qt::white);
        window->addView(hub, plat::Window::Level::Page);
        makeChain();
    }
    void TearDown() override
    {
        // The chain was built on the hub, so it goes before the hub does, and both go before the
        // base class destroys the window.
        chain.reset();
        delete hub;
        // These values are global and would otherwise carry over into the next test.
        Global::setSetupCategory(0);
        Global::setShowControlMarketing(false);
        plat::Clock::setManual(false);
        UpdateFixture::TearDown();
    }

    // A new launch: a fresh chain on the hub.
    void makeChain()
    {
        // The launch filters what the last one stored.
        MarketingManager::instance()->filterCache();
        // Assigning destroys the previous chain, which stands for the end of the launch before.
        chain = std::make_unique<StartupChain>(hub);
        // A new spy for each chain, so its count starts at 0 on every launch.
        ended = std::make_unique<QSignalSpy>(chain.get(), &StartupChain::chainEnded);
        // The callbacks only record what would be opened, so a tap on the splash leads to no
        // further page.
        chain->openRingList = [this](const TrackInfoPtr& track) { ringLists << track; };
        chain->openStudioForAd = [this](const MarketingInfo& ad) { studioAds << ad.adid; };
    }

    // Scrolls to the fifth page (4 * 320 = 1280) because the start button lies there and can't be
    // tapped from the first page. The guide is gone on return, but the chain goes on only after
    // the clock has been advanced by 1000 ms.
    void finishGuide()
    {
        ASSERT_TRUE(chain->myScroll);
        chain->myScroll->setContentOffset(QPointF(1280, 0));
        test::tapCenter(chain->btnStart);
    }

    // Stores an advertisement reply as the last launch would have, with the
    // picture of its one item on disk.
    static void storeAd(const QVariantMap& ad, bool withPicture = true)
    {
        // A chain made earlier has already filtered the old cache, so callers that start the
        // launch steps call makeChain() after this.
        QDir().mkpath(MarketingManager::folder());
        const QVariantMap cache{{"code", 1},
                                {"data", QVariantMap{{"list", QVariantList{ad}}}},
                                {"adids", ad.value("adid").toString()}};
        ASSERT_TRUE(plat::PropertyList::writeFile(MarketingManager::cacheFile(), cache, plat::PropertyList::Format::Xml));
        if (!withPicture)
            return;
        // The picture's path is worked out from the advertisement's number and the address of its
        // first item, so the file lies where the manager looks for it.
        const QString address = ad.value("adconlist").toList().first().toMap().value("adcontent").toString();
        const QString picture = MarketingManager::picturePath(ad.value("adid").toInt(), address);
        QDir().mkpath(QFileInfo(picture).absolutePath());
        QPixmap pixmap(320, 480);
        pixmap.fill(QColor(0xC5, 0x35, 0x2D));
        ASSERT_TRUE(pixmap.save(picture, "PNG"));
    }

    // Builds an advertisement with the number 7 and a single picture. The times are in
    // milliseconds and are stored as doubles, which hold present-day values exactly. linkType goes
    // to "adlinktype" and linkTarget to "adltype", two keys that are easily mixed up.
    static QVariantMap popup(int linkType, const QString& link, qint64 startMs, qint64 endMs, int linkTarget = 0)
    {
        return {{"adid", 7},
                {"adtype", 1},
                {"adlinktype", linkType},
                {"adlink", link},
                {"adltype", linkTarget},
                {"adstartdate", double(startMs)},
                {"adenddate", double(endMs)},
                {"adconlist", QVariantList{QVariantMap{{"adcontype", 1}, {"adcontent", "http://h/ad7.png"}}}}};
    }

    // Reads the manual clock, so two calls without an advance between them give the same time.
    static qint64 now() { return plat::Clock::nowMs(); }

    plat::View* hub = nullptr;
    std::unique_ptr<StartupChain> chain;
    std::unique_ptr<QSignalSpy> ended;
    QList<TrackInfoPtr> ringLists;
    QList<int> studioAds;
};

} // namespace

TEST_F(Chain, FirstStartOfAVersionShowsTheGuideAndItsStartButtonEndsIt)
{
    // No version has been stored in the fresh home yet, so the guide is due.
    chain->start();
    ASSERT_TRUE(chain->viewFeatures);
    EXPECT_EQ(chain->viewFeatures->parentWidget(), hub);
    EXPECT_EQ(hub->frame(), QRectF(0, 0, 320, 480));
    const QList<plat::ImageView*> pictures = chain->myScroll->contentView()->findChildren<plat::ImageView*>();
    ASSERT_EQ(pictures.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pictures[i]->imageName(), QStringLiteral("help_%1.jpg").arg(i + 1));
        EXPECT_EQ(pictures[i]->frame(), QRectF(320 * i, 0, 320, 480));
    }
    EXPECT_EQ(chain->myScroll->contentSize(), QSizeF(1600, 480));
    // The x is 1280 for the fifth page plus (320 - 192) / 2 = 64, which centres the button.
    EXPECT_EQ(chain->btnStart->frame(), QRectF(1344, 398, 192, 40));
    // The pictures have no dots: the indicator shows its own.
    EXPECT_FALSE(chain->pageControl->isHidden());
    EXPECT_EQ(chain->pageControl->numberOfPages(), 5);
    test::renderToPng(window.get(), QStringLiteral("guide-first"));

    finishGuide();
    test::renderToPng(window.get(), QStringLiteral("guide-after-start"));
    EXPECT_EQ(chain->viewFeatures, nullptr);
    EXPECT_EQ(hub->frame(), QRectF(0, 20, 320, 460));
    // The stored version is what marks the guide as seen, and it is written by the start button,
    // before the pause.
    EXPECT_EQ(plat::UserDefaults::value(Global::kLastCurVersionKey).toString(), Global::version());
    EXPECT_FALSE(Global::hasShowNewFeatures());
    // The pause is checked to the millisecond: nothing at 999, the signal at 1000.
    plat::Clock::advance(999);
    EXPECT_EQ(ended->count(), 0);
    plat::Clock::advance(1);
    EXPECT_EQ(ended->count(), 1);

    makeChain();
    chain->start();
    EXPECT_EQ(chain->viewFeatures, nullptr);
    // With no guide and no advertisement the chain ends within start(), without any pause. The
    // count is 1 because makeChain() made a new spy.
    EXPECT_EQ(ended->count(), 1);
}

TEST_F(Chain, TheLastPageOfTheGuideShowsTheStartButton)
{
    chain->start();
    chain->myScroll->setContentOffset(QPointF(1280, 0));
    test::renderToPng(window.get(), QStringLiteral("guide-last"));
    // The frame is in content coordinates, so the scroll offset is taken off: the centre (1440,
    // 418) becomes (160, 418) on the hub.
    const QPointF centre = chain->btnStart->frame().center() - QPointF(1280, 0);
    // childAt() answers the topmost widget at the point, so this fails if anything covers the
    // button.
    QWidget* under = hub->childAt(centre.toPoint());
    EXPECT_EQ(under, chain->btnStart);
    // The button is drawn by itself (the picture under it is plain): white,
    // with its red title.
    const QImage drawn = chain->btnStart->grab().toImage();
    int white = 0, red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Pixels that are not nearly opaque, as at smoothed edges, say little about the
            // colours and are left out.
            if (c.alpha() < 250)
                continue;
            // Each comparison counts as 0 or 1, so the sums are numbers of matching pixels.
            white += c.red() > 245 && c.green() > 245 && c.blue() > 245;
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(white, drawn.width() * drawn.height() / 2);
    EXPECT_GT(red, 0);
}

TEST_F(Chain, TallScreenGuideUsesItsOwnPictures)
{
    // The height must change before start(), and Global is reset so that it takes up the new one;
    // the assertion below makes sure it did.
    plat::Window::setScreenHeight(568);
    plat::DeviceProfile::setValue(QStringLiteral("screenHeight"), 568);
    Global::resetForTesting();
    ASSERT_EQ(Global::maxScreenHeight(), 568);
    chain->start();
    const QList<plat::ImageView*> pictures = chain->myScroll->contentView()->findChildren<plat::ImageView*>();
    ASSERT_EQ(pictures.size(), 5);
    EXPECT_EQ(pictures[4]->imageName(), QStringLiteral("help_5-568h@2x.jpg"));
    EXPECT_EQ(pictures[4]->frame(), QRectF(1280, 0, 320, 568));
    // Only the height on the page differs from the short screen, 447 instead of 398; x and size
    // stay the same.
    EXPECT_EQ(chain->btnStart->frame(), QRectF(1344, 447, 192, 40));
    EXPECT_TRUE(plat::Images::missing().isEmpty());
    chain->myScroll->setContentOffset(QPointF(1280, 0));
    test::renderToPng(window.get(), QStringLiteral("guide-last-568"));
}

// The guide's pictures, which the help page shows too, draw no start button
// and no page dots: a picture that looks like a control would do nothing
// there. Below the texts each is its plain background, a vertical gradient
// (every row of one colour).
TEST(GuidePictures, DrawNoControlsOfTheirOwn)
{
    for (const bool tall : {false, true}) {
        const int height = tall ? 568 : 480;
        const int plainFrom = tall ? 420 : 390;
        for (int i = 1; i <= 5; ++i) {
            const QString name = tall ? QStringLiteral("help_%1-568h@2x.jpg").arg(i) : QStringLiteral("help_%1.jpg").arg(i);
            SCOPED_TRACE(name.toStdString());
            const QImage picture = plat::Images::named(name).toImage();
            // Turns points into pixels: a picture 640 wide has the ratio 2, so it must be 960 high
            // for 480 points, and its plain part starts at row 780 for 390 points.
            const qreal ratio = picture.width() / 320.0;
            ASSERT_EQ(picture.height(), qRound(height * ratio));
            int worst = 0;
            int worstRow = 0;
            for (int y = qRound(plainFrom * ratio); y < picture.height(); ++y) {
                // The first pixel of a row is the measure for the whole row, so a gradient from
                // top to bottom passes while anything drawn beside the edge shows up.
                const QColor edge = picture.pixelColor(0, y);
                for (int x = 1; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // The largest difference in any one colour channel, so a change in a single
                    // channel is not averaged away.
                    const int off = std::max({std::abs(c.red() - edge.red()), std::abs(c.green() - edge.green()),
                                              std::abs(c.blue() - edge.blue())});
                    if (off > worst) {
                        worst = off;
                        // Turned back into points, so that the message can be compared with the
                        // layout.
                        worstRow = int(y / ratio);
                    }
                }
            }
            // JPEG is lossy, so a difference of up to 3 steps is let through.
            EXPECT_LE(worst, 3) << "something is drawn at y " << worstRow;
        }
    }
}

// Each frame is centred on the last page. A width of 170 gives 1280 + (320 - 170) / 2 = 1355.
// Edition 8 has four pictures, so its last page starts at 960, and its empty frame sits in the
// middle at 960 + 160 = 1120.
TEST(StartButton, SizeAndHeightFollowTheEdition)
{
    struct Case
    {
        int edition;
        bool tall;
        QRectF frame;
    };
    for (const Case& c : {Case{2, false, {1344, 398, 192, 40}}, Case{7, true, {1344, 447, 192, 40}},
                          Case{3, false, {1355, 367, 170, 44}}, Case{5, true, {1355, 435, 170, 44}},
                          Case{4, false, {1355, 318, 170, 44}}, Case{6, true, {1355, 382, 170, 44}},
                          Case{8, false, {1120, 0, 0, 0}}}) {
        SCOPED_TRACE(c.edition);
        const int last = StartupChain::guidePictureCount(c.edition) - 1;
        EXPECT_EQ(StartupChain::startButtonFrame(c.edition, c.tall, last), c.frame);
    }
    EXPECT_EQ(StartupChain::guidePictureCount(8), 4);
    EXPECT_EQ(StartupChain::guidePictureCount(2), 5);
}

// Offsets are held between 0 and 1280, the first and the last page. Within that range the
// indicator goes to the nearer page: 500 / 320 is about 1.56, which shows page 2, counted from 0.
TEST_F(Chain, ScrollingPastTheLastPageSnapsBack)
{
    chain->start();
    chain->myScroll->setContentOffset(QPointF(2000, 0));
    EXPECT_EQ(chain->myScroll->contentOffset(), QPointF(1280, 0));
    EXPECT_EQ(chain->pageControl->currentPage(), 4);
    chain->myScroll->setContentOffset(QPointF(-50, 0));
    EXPECT_EQ(chain->myScroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(chain->pageControl->currentPage(), 0);
    chain->myScroll->setContentOffset(QPointF(500, 0));
    EXPECT_EQ(chain->pageControl->currentPage(), 2);
}

TEST_F(Chain, ALaunchThroughTheStudioAddressShowsNoGuideAndKeepsItDue)
{
    // The address has to be stored before start(), which looks at it to decide about the guide.
    plat::UserDefaults::setValue(Global::kUrlKey, QStringLiteral("gtdiy://open?action=diy"));
    chain->start();
    EXPECT_EQ(chain->viewFeatures, nullptr);
    plat::Clock::advance(5000);
    // The chain doesn't end later either: five seconds pass without the signal.
    EXPECT_EQ(ended->count(), 0);
    EXPECT_TRUE(Global::hasShowNewFeatures());
}

TEST_F(Chain, TheStudioAddressTakesAShownGuideAwayWithoutFinishingIt)
{
    storeAd(popup(0, QString(), now() - 1000, now() + 3600000));
    // SetUp() made its chain before the advertisement was stored, so a new one is needed to have a
    // pop-up due.
    makeChain();
    chain->start();
    ASSERT_TRUE(chain->viewFeatures);
    chain->removeFeaturesView();
    // The view is only taken off the hub here, whereas the start button leaves viewFeatures null.
    EXPECT_EQ(chain->viewFeatures->parentWidget(), nullptr);
    EXPECT_EQ(hub->frame(), QRectF(0, 20, 320, 460));
    EXPECT_TRUE(Global::hasShowNewFeatures());
    // Although a pop-up is due, neither the splash nor the end of the chain follows a guide that
    // was taken away.
    plat::Clock::advance(5000);
    EXPECT_EQ(chain->controlMarketing, nullptr);
    EXPECT_EQ(ended->count(), 0);

    // The guide was not finished, so the next launch shows it again.
    makeChain();
    chain->start();
    EXPECT_TRUE(chain->viewFeatures);
}

TEST_F(Chain, ADuePopUpShowsTheSplashAfterTheGuide)
{
    storeAd(popup(0, QString(), now() - 1000, now() + 3600000));
    makeChain();
    chain->start();
    finishGuide();
    // The splash waits for the same one-second pause that ends the chain when nothing is due.
    EXPECT_EQ(chain->controlMarketing, nullptr);
    plat::Clock::advance(1000);
    ASSERT_TRUE(chain->controlMarketing);
    EXPECT_EQ(chain->controlMarketing->parentWidget(), hub);
    EXPECT_EQ(hub->frame(), QRectF(0, 0, 320, 480));
    EXPECT_FALSE(chain->imgBgMarketing->image().isNull());
    EXPECT_TRUE(Global::isShowControlMarketing());
    // Showing the splash counts towards the day's cap at once, before it is closed.
    EXPECT_EQ(MarketingManager::instance()->getCurDisplayCount(), 1);
    test::renderToPng(window.get(), QStringLiteral("marketing-splash"));

    test::tapCenter(chain->btnCloseMarketing);
    EXPECT_EQ(chain->controlMarketing, nullptr);
    EXPECT_EQ(hub->frame(), QRectF(0, 20, 320, 460));
    // Closing the splash starts a second pause of 1000 ms before the chain ends.
    plat::Clock::advance(999);
    EXPECT_EQ(ended->count(), 0);
    plat::Clock::advance(1);
    EXPECT_EQ(ended->count(), 1);
    // Once per launch.
    EXPECT_FALSE(chain->showMarketing());
}

// Something from outside (a link) ends the splash as its close button does,
// unless a dialog that outlasts interruptions bars it.
TEST_F(Chain, AnInterruptionEndsTheSplashAsItsCloseButtonDoes)
{
    storeAd(popup(0, QString(), now() - 1000, now() + 3600000));
    makeChain();
    // Goes straight to the splash; the guide plays no part here.
    ASSERT_TRUE(chain->showMarketing());
    auto* prompt = new NormAlertView(QStringLiteral("提示"), QStringLiteral("检测到新版本，请及时更新"), 0, nullptr,
                                     nullptr, QString(), QStringLiteral("开始更新"));
    prompt->setOutlastsInterruptions(true);
    prompt->show();
    // False means that nothing was ended: the prompt on top bars the splash below it as well.
    EXPECT_FALSE(Interruption::endWhatIsOpen());
    EXPECT_TRUE(chain->controlMarketing) << "the splash ended under the forced prompt";
    EXPECT_EQ(hub->frame(), QRectF(0, 0, 320, 480));
    // With the prompt gone, the same call ends the splash.
    prompt->dismissAnimated(false);

    EXPECT_TRUE(Interruption::endWhatIsOpen());

    EXPECT_EQ(chain->controlMarketing, nullptr);
    EXPECT_EQ(hub->frame(), QRectF(0, 20, 320, 460));
    // Widgets given to deleteLater() stay children of the hub until this event is delivered, so it
    // is sent before the hub is searched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hub->findChildren<plat::ImageView*>().isEmpty()) << "the splash's picture stayed on the hub";
    plat::Clock::advance(1000);
    EXPECT_EQ(ended->count(), 1) << "the chain goes on as after the close button";
}

TEST_F(Chain, ExpiredCappedOrPicturelessPopUpsShowNoSplash)
{
    // Each case breaks a single condition for showing a pop-up and leaves the others met.
    struct Case
    {
        const char* name;
        qint64 start, end;
        int cap; // -1: none stored
        int shownToday;
        bool picture;
    };
    const qint64 t = now();
    // The clock stands still at t, so "ended now" shows that the end time itself is already too
    // late. "cap of zero" shows that 0 means no pop-ups, not a missing limit.
    const QList<Case> cases{
        {"ended now", t - 60000, t, -1, 0, true},
        {"not begun", t + 60000, t + 120000, -1, 0, true},
        {"capped", t - 1000, t + 60000, 1, 1, true},
        {"cap of zero", t - 1000, t + 60000, 0, 0, true},
        {"no picture on disk", t - 1000, t + 60000, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeAd(popup(0, QString(), c.start, c.end), c.picture);
        // A missing key and a stored 0 mean different things, so the key is removed where no cap
        // is wanted.
        if (c.cap >= 0)
            plat::UserDefaults::setValue(QStringLiteral("eday_max"), c.cap);
        else
            plat::UserDefaults::remove(QStringLiteral("eday_max"));
        // The day's count is kept under the date as its key; removing it starts the case at zero.
        plat::UserDefaults::remove(Global::getTimeStrWithDate_format(plat::Clock::now(), "yyyy-MM-dd"));
        for (int i = 0; i < c.shownToday; ++i)
            MarketingManager::instance()->notifiAfterDisplayMarketing();
        makeChain();
        // Runs the step that follows the guide. With nothing to show it must end the chain at
        // once.
        chain->showGuideInstall();
        EXPECT_EQ(chain->controlMarketing, nullptr);
        EXPECT_EQ(ended->count(), 1);
        // The cases share one picture path, so a picture left behind would make "no picture on
        // disk" fail.
        QDir(MarketingManager::folder()).removeRecursively();
    }
}

TEST_F(Chain, ATapOnTheSplashFollowsItsLink)
{
    // closeAfterMs is 0 for a splash that closes within the tap, 1000 for one that closes after
    // the pause, and -1 for one that stays.
    struct Case
    {
        const char* name;
        int linkType;
        QString link;
        int linkTarget;
        int closeAfterMs; // -1: stays
        QString opened;
        int ringListPart; // -1: none opened
        QString ringListName;
        bool studio;
    };
    // A link of kind 2 is split at the bar: "12|夏日" gives part 12 and the name 夏日, while "12"
    // without a bar gives part 0 and no name. A web link of unknown target opens nothing but still
    // closes the splash.
    const QList<Case> cases{
        {"nothing", 0, QString(), 0, 0, QString(), -1, QString(), false},
        {"web page outside", 1, "https://example.org/a", 1, 1000, "https://example.org/a", -1, QString(), false},
        {"web link of unknown target", 1, "https://example.org/b", 5, 1000, QString(), -1, QString(), false},
        {"ring list", 2, "12|夏日", 0, 0, QString(), 12, "夏日", false},
        {"ring list without bar", 2, "12", 0, 0, QString(), 0, QString(), false},
        {"kind 3", 3, QString(), 0, 0, QString(), -1, QString(), false},
        {"studio", 4, QString(), 0, 0, QString(), -1, QString(), true},
        {"unknown kind", 9, QString(), 0, -1, QString(), -1, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeAd(popup(c.linkType, c.link, now() - 1000, now() + 3600000, c.linkTarget));
        ringLists.clear();
        studioAds.clear();
        // Records pile up in this file and the last one is read below, so an address from the case
        // before must go.
        QFile::remove(plat::Outside::recordFile());
        // Starts from a value other than 3, so the change made by ring list and studio links can
        // be seen.
        Global::setSetupCategory(1);
        makeChain();
        ASSERT_TRUE(chain->showMarketing());
        test::tapAt(chain->controlMarketing, QPointF(160, 300));
        if (c.closeAfterMs > 0) {
            EXPECT_TRUE(chain->controlMarketing);
            plat::Clock::advance(c.closeAfterMs);
        }
        // Covers both outcomes in one line: the splash must be gone unless the case expects it to
        // stay.
        EXPECT_EQ(chain->controlMarketing == nullptr, c.closeAfterMs >= 0);
        const QVariantList records = plat::Outside::records();
        EXPECT_EQ(records.isEmpty() ? QString() : records.last().toMap().value("url").toString(), c.opened);
        ASSERT_EQ(ringLists.size(), c.ringListPart >= 0 ? 1 : 0);
        if (c.ringListPart >= 0) {
            EXPECT_EQ(ringLists[0]->partid, c.ringListPart);
            EXPECT_EQ(ringLists[0]->trkName, c.ringListName);
        }
        ASSERT_EQ(studioAds.size(), c.studio ? 1 : 0);
        if (c.studio) {
            EXPECT_EQ(studioAds[0], 7);
        }
        EXPECT_EQ(Global::getCurrentSetupCategory(), c.linkType == 2 || c.linkType == 4 ? 3 : 1);
        // Ends this launch before the next case stores its advertisement.
        chain.reset();
    }
}
