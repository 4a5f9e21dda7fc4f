/*
 * Feeds MarketingManager stored lists and server replies, and checks what it offers for display,
 * what it keeps on disk and which pictures it fetches or removes. filterCache reads the cache file
 * and the picture files and sorts the usable ads into pop-ups, banners and DIY backgrounds.
 * CMDCallback_data_cmd takes a reply, rewrites the cache file and the daily cap, and has missing
 * pictures fetched. The tests call filterCache after changing the cache, as a new launch would.
 * The manager is one shared instance, so files and defaults have to be cleaned up between tests.
 */
#include "catalogue/MarketingManager.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

class Marketing : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // A fixed time makes the date limits exact to the millisecond. Starting at noon keeps
        // steps of a few seconds within one day, while a step of 86400000 ms moves the date by
        // exactly one.
        plat::Clock::setManual(true, QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        mm = MarketingManager::instance();
    }
    // The picture folder and the cap outlive a test, and a leftover of either would change what
    // the next one is shown.
    void TearDown() override
    {
        QDir(MarketingManager::folder()).removeRecursively();
        plat::UserDefaults::remove("eday_max");
        CatalogueFixture::TearDown();
    }

    static qint64 now() { return plat::Clock::nowMs(); }

    // Builds one ad as it appears in a reply. The dates are variants so that a test can pass an
    // invalid one to leave the key out altogether.
    static QVariantMap ad(int adid, int adtype, const QVariantList& items, const QVariant& start, const QVariant& end)
    {
        QVariantMap json{{"adid", adid}, {"adtype", adtype}, {"adconlist", items}, {"adlinktype", 1},
                         {"adlink", "https://example.org/" + QString::number(adid)}, {"adltype", 1}};
        // A variant made from nullptr is valid, so it goes into the map as a null value; only a
        // default QVariant() omits the key. The reply test relies on this difference.
        if (start.isValid())
            json.insert("adstartdate", start);
        if (end.isValid())
            json.insert("adenddate", end);
        return json;
    }
    static QVariantMap item(int type, const QString& address) { return {{"adcontype", type}, {"adcontent", address}}; }

    // Writes the cache in the shape of a server reply, with the ads under data and list. The whole
    // file is replaced, so adding an ad means reading the stored list first.
    static void storeCache(const QVariantList& ads)
    {
        QDir().mkpath(MarketingManager::folder());
        const QVariantMap cache{{"code", 1}, {"data", QVariantMap{{"list", ads}}}};
        ASSERT_TRUE(plat::PropertyList::writeFile(MarketingManager::cacheFile(), cache));
    }
    // Puts a valid picture where the manager looks for this ad and address. Its size, 32 x 48,
    // lets later checks recognise this very file.
    static void putPicture(int adid, const QString& address)
    {
        const QString path = MarketingManager::picturePath(adid, address);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(32, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    static QList<int> ids(const QList<MarketingInfo>& list)
    {
        QList<int> out;
        for (const MarketingInfo& info : list)
            out << info.adid;
        return out;
    }
    static QVariantMap stored() { return plat::PropertyList::readFile(MarketingManager::cacheFile()).toMap(); }

    // Hands the data to the callback as the answer to get_adlist, without sending a request.
    void reply(const QVariant& data) { mm->CMDCallback_data_cmd(nullptr, data, QStringLiteral("get_adlist")); }

    MarketingManager* mm = nullptr;
};

TEST_F(Marketing, TheStoredListIsFilteredByKindDateAndPicture)
{
    // One instant serves all the limits. An ad is valid from its start up to but not including its
    // end: ad 1 starts exactly at t and shows, ad 2 ends exactly at t and does not.
    const qint64 t = now();
    const QString a = "http://pics/a.png", b = "http://pics/b.png", c = "http://pics/c.png";
    storeCache({
        ad(1, 1, {item(1, a)}, t, t + 1000),                  // valid from now for a second
        ad(2, 1, {item(1, a)}, t - 5000, t),                  // ended now
        ad(3, 1, {item(1, a)}, t - 5000, QVariant()),         // no end: never shown
        ad(4, 2, {item(1, a)}, t - 5000, t + 5000),           // banner
        ad(5, 3, {item(3, c)}, t - 5000, t + 5000),           // DIY background, link-typed picture
        ad(6, 4, {item(1, a)}, t - 5000, t + 5000),           // unknown kind
        ad(7, 1, {item(1, a), item(1, b)}, t - 5000, t + 5000), // only the second picture on disk
        ad(8, 2, {item(1, "http://127.0.0.1:1/none.png")}, t - 5000, t + 5000), // picture missing
        ad(9, 2, {item(3, a)}, t - 5000, t + 5000),           // a link item of a banner is no picture
        ad(10, 1, {item(1, a)}, t + 1000, t + 5000),          // starts later
    });
    // The ads that must fail on date, kind or item type get a good picture too, so that a missing
    // file cannot be the reason they are left out. Ad 8 gets none, and 5 and 7 get theirs below.
    for (int id : {1, 2, 3, 4, 6, 9, 10})
        putPicture(id, a);
    putPicture(5, c);
    putPicture(7, b);
    // An empty picture file is no picture: it goes and is fetched again.
    QDir().mkpath(MarketingManager::folder() + "/11");
    QFile empty(MarketingManager::picturePath(11, a));
    // Opening for writing is enough to create the file with zero bytes.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // storeCache replaces the file, so the ten ads are read back and ad 11 is added to them.
    QVariantList all = stored().value("data").toMap().value("list").toList();
    all << ad(11, 2, {item(1, a)}, t - 5000, t + 5000);
    storeCache(all);

    mm->filterCache();
    // Ads 1, 2, 3, 7 and 10 are pop-ups; the date rules remove 2, 3 and 10. Stored order is kept.
    EXPECT_EQ(ids(mm->listAdMarketing()), (QList<int>{1, 7}));
    EXPECT_EQ(ids(mm->listAdDiv()), (QList<int>{4}));
    // For a background a type 3 item counts as a picture, while the same item type disqualified
    // banner 9.
    EXPECT_EQ(ids(mm->listAdDiyBg()), (QList<int>{5}));
    const MarketingInfo& two = mm->listAdMarketing().at(1);
    // Ad 7 was stored with two pictures, and only the one found on disk stays in its content list.
    ASSERT_EQ(two.adContentList.size(), 1);
    EXPECT_EQ(two.adContentList.first().adcontent, b);
    EXPECT_EQ(two.adContentList.first().img().size(), QSize(32, 48));
    EXPECT_FALSE(QFile::exists(MarketingManager::picturePath(11, a)));
}

TEST_F(Marketing, AStoredPictureCountsInAnyFormatItsBytesHold)
{
    const qint64 t = now();
    const QString a = "http://pics/a.png";
    struct Case
    {
        const char* format; // nullptr: bytes that are no picture
        bool shown;
    };
    // Every round writes the cache and the file afresh and removes the file at the end, so one
    // format cannot pass on the strength of the one before.
    for (const Case& c : QList<Case>{{"PNG", true}, {"JPEG", true}, {"BMP", true}, {nullptr, false}}) {
        SCOPED_TRACE(c.format ? c.format : "garbage");
        storeCache({ad(1, 2, {item(1, a)}, t - 5000, t + 5000)});
        // The address ends in .png in each case, so the JPEG and BMP rounds have a suffix that
        // does not match their bytes.
        const QString path = MarketingManager::picturePath(1, a);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.format) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::blue);
            ASSERT_TRUE(image.save(path, c.format));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The text starts like a PNG signature but holds no image, so a look at the first
            // bytes alone would accept it.
            file.write("\x89PNG not really a picture");
        }
        mm->filterCache();
        EXPECT_EQ(ids(mm->listAdDiv()), c.shown ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(QFile::exists(path), c.shown); // a broken picture goes, to be fetched again
        if (c.shown) {
            EXPECT_EQ(mm->listAdDiv().first().adContentList.first().img().size(), QSize(40, 30));
        }
        QFile::remove(path);
    }
}

TEST_F(Marketing, PopUpsAreCappedPerDay)
{
    // Taken once, before the loop moves the clock. The ads end 30 days later and the loop advances
    // four days, so they stay valid throughout.
    const qint64 t = now();
    storeCache({ad(1, 1, {item(1, "http://pics/a.png")}, t - 1000, t + 86400000LL * 30),
                ad(2, 2, {item(1, "http://pics/a.png")}, t - 1000, t + 86400000LL * 30)});
    putPicture(1, "http://pics/a.png");
    putPicture(2, "http://pics/a.png");
    struct Case
    {
        QVariant cap;
        int launchesShown;
    };
    // Each case pairs a cap with the pop-ups expected in five launches. A cap of 0 allows none,
    // while a missing cap sets no limit and all five show.
    for (const Case& c : QList<Case>{{1, 1}, {3, 3}, {0, 0}, {QVariant(), 5}}) {
        SCOPED_TRACE(c.cap.toString().toStdString());
        if (c.cap.isValid())
            plat::UserDefaults::setValue("eday_max", c.cap);
        else
            plat::UserDefaults::remove("eday_max");
        // The count belongs to a date, so each case starts on a new day with nothing shown yet.
        plat::Clock::advance(86400000); // a new day
        int shown = 0;
        // One round is one launch: filter, then report the pop-up as displayed. The count rises
        // through that report, so with a cap of 3 the launches 0 to 2 show it and 3 and 4 find an
        // empty list.
        for (int launch = 0; launch < 5; ++launch) {
            mm->filterCache();
            EXPECT_EQ(ids(mm->listAdDiv()), QList<int>{2}); // banners are never capped
            if (!mm->listAdMarketing().isEmpty()) {
                ++shown;
                mm->notifiAfterDisplayMarketing();
            }
        }
        EXPECT_EQ(shown, c.launchesShown);
    }
    // Only today's count is kept.
    const QString today = Global::getTimeStrWithDate_format(plat::Clock::now(), "yyyy-MM-dd");
    // The count is kept under a key that is the date itself, and mkt_day_key remembers which date
    // that is.
    EXPECT_EQ(plat::UserDefaults::stringValue("mkt_day_key"), today);
    plat::Clock::advance(86400000);
    // Asking for the count on a new day gives 0 and also drops the previous day's key, so the
    // check for that key has to follow this call.
    EXPECT_EQ(mm->getCurDisplayCount(), 0);
    EXPECT_FALSE(plat::UserDefaults::contains(today));
}

TEST_F(Marketing, AReplyIsStoredWithItsIdentifiersAndOldPicturesGoAfterwards)
{
    const qint64 t = now();
    storeCache({ad(1, 1, {}, t, t + 1000)});
    QVariantMap first = stored();
    // storeCache writes no identifier list, so it is added by hand. It stands for the ads of the
    // previous reply, whose picture folders may have to go.
    first.insert("adids", "1,2");
    ASSERT_TRUE(plat::PropertyList::writeFile(MarketingManager::cacheFile(), first));
    putPicture(1, "http://pics/old.png");
    putPicture(2, "http://pics/old.png");

    // Nulls are dropped, the rest kept; ad 1 left the list, ad 2 stays.
    QVariantMap withNull = ad(2, 2, {}, t, QVariant::fromValue(nullptr));
    withNull.insert("adlink", QVariant::fromValue(nullptr));
    // Nulls sit at two depths, msg at the top and adlink and adenddate inside an ad, and both must
    // be dropped.
    reply(QVariantMap{{"code", 1},
                      {"msg", QVariant::fromValue(nullptr)},
                      {"data", QVariantMap{{"list", QVariantList{withNull, ad(3, 3, {}, t, t + 1000)}}, {"eday_max", 4}}}});
    const QVariantMap cache = stored();
    // The identifiers are joined in list order and written into the cache file for the next
    // comparison.
    EXPECT_EQ(cache.value("adids").toString(), "2,3");
    EXPECT_FALSE(cache.contains("msg"));
    const QVariantMap kept = cache.value("data").toMap().value("list").toList().first().toMap();
    EXPECT_EQ(kept.value("adid").toInt(), 2);
    EXPECT_FALSE(kept.contains("adenddate"));
    EXPECT_FALSE(kept.contains("adlink"));
    // The cap travels in the reply's data but is kept in the user defaults.
    EXPECT_EQ(plat::UserDefaults::value("eday_max").toInt(), 4);
    // Of the old ids "1,2" only 1 is missing from "2,3", so its whole folder goes. Ad 2 keeps its
    // old picture even though its new entry lists none.
    EXPECT_FALSE(QDir(MarketingManager::folder() + "/1").exists());
    EXPECT_TRUE(QFile::exists(MarketingManager::picturePath(2, "http://pics/old.png")));

    // Failed replies and a null data change nothing.
    for (const QVariant& bad : QVariantList{QVariant(), QVariantMap{{"code", 0}, {"data", QVariantMap{}}},
                                            QVariantMap{{"code", 1}, {"data", QVariant::fromValue(nullptr)}}}) {
        reply(bad);
        // Checked after each bad reply, so that none of them can hide behind the others.
        EXPECT_EQ(stored().value("adids").toString(), "2,3");
        EXPECT_EQ(plat::UserDefaults::value("eday_max").toInt(), 4);
    }

    // No cap in the reply allows no pop-up; an empty list removes the cache.
    reply(QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", QVariantList{ad(3, 3, {}, t, t + 1000)}}}}});
    EXPECT_EQ(plat::UserDefaults::value("eday_max").toInt(), 0);
    reply(QVariantMap{{"code", 1}, {"data", QVariantMap{{"list", QVariantList{}}}}});
    EXPECT_FALSE(QFile::exists(MarketingManager::cacheFile()));
    // Without a cache file, filtering must still work and leave the lists empty.
    mm->filterCache();
    EXPECT_TRUE(mm->listAdDiyBg().isEmpty());
}

TEST_F(Marketing, AReplyFetchesOnlyThePicturesNotOnDisk)
{
    const qint64 t = now();
    const QString same = server->baseUrl() + "/img/popup-1.png";
    const QString before = server->baseUrl() + "/img/ad-2.png";
    const QString after = server->baseUrl() + "/img/ad-3.png";
    // Counts the logged requests for one path. The tabs around it make the whole field match, so a
    // longer path that merely contains this one is not counted.
    const auto fetches = [](const QString& address) {
        return server->requestLog().filter("\t" + QUrl(address).path() + "\t").size();
    };
    // Both replies name the same two banners; ad 1 keeps its picture and only the second address
    // varies.
    const auto answer = [&](const QString& secondPicture) {
        reply(QVariantMap{{"code", 1},
                          {"data", QVariantMap{{"list", QVariantList{ad(1, 2, {item(1, same)}, t, t + 1000),
                                                                     ad(2, 2, {item(1, secondPicture)}, t, t + 1000)}}}}});
    };
    // Waits until the file can be read as an image, not merely until it exists.
    const auto arrived = [](int adid, const QString& address) {
        return waitFor([&] { return !QImage(MarketingManager::picturePath(adid, address)).isNull(); });
    };
    answer(before);
    ASSERT_TRUE(arrived(1, same));
    ASSERT_TRUE(arrived(2, before));
    // A stand-in for what is on disk: a picture fetched again would replace it.
    putPicture(1, same);

    // The same list, but ad 2 now shows another picture: only that one is fetched.
    answer(after);
    ASSERT_TRUE(arrived(2, after));
    EXPECT_EQ(fetches(same), 1);
    EXPECT_EQ(fetches(before), 1);
    EXPECT_EQ(fetches(after), 1);
    // Still the 32 x 48 image from putPicture, so the second reply did not overwrite it.
    EXPECT_EQ(QImage(MarketingManager::picturePath(1, same)).size(), QSize(32, 48));
}

TEST_F(Marketing, WhatOneLaunchFetchesTheNextOneShows)
{
    // This test exchanges a real request and reply with the test server, so time runs normally.
    plat::Clock::setManual(false);
    mm->doGetAdList_width_height_isCache(nullptr, 0, 0, true);
    // Right after the call there is neither a cache nor a reply, so this launch has nothing to
    // show.
    EXPECT_TRUE(mm->listAdMarketing().isEmpty());
    ASSERT_TRUE(waitFor([] { return QFile::exists(MarketingManager::cacheFile()); }));
    const QSize screen = Global::currentDeviceScreen();
    // The call passed 0 for both sizes, yet the request carries the device's screen size.
    EXPECT_TRUE(hasArgs(requestsFor("get_adlist").last(), {"wide=" + QString::number(screen.width()),
                                                          "high=" + QString::number(screen.height())}));
    const QVariantMap cache = stored();
    EXPECT_EQ(cache.value("adids").toString(), "1,2,3,101,102,103");
    EXPECT_EQ(plat::UserDefaults::value("eday_max").toInt(), 2);
    // The ad with null fields is kept without them.
    const QVariantMap nulls = cache.value("data").toMap().value("list").toList().last().toMap();
    EXPECT_EQ(nulls.value("adid").toInt(), 103);
    EXPECT_FALSE(nulls.contains("adlink"));
    // Every picture of the reply arrives as PNG bytes under its ad.
    ASSERT_TRUE(waitFor([&] {
        // The same rule as for display: type 1 items are pictures for any ad, and for a background
        // (adtype 3) every item is one. Other items are skipped, since waiting for their files
        // would never end.
        for (const MarketingInfo& info : MarketingInfo::getListJson(cache.value("data").toMap().value("list")))
            for (const AdContentInfo& i : info.adContentList)
                if ((i.adcontype == 1 || info.adtype == 3) && QImage(MarketingManager::picturePath(info.adid, i.adcontent)).isNull())
                    return false;
        return true;
    }));

    // The next launch: the valid ones, by kind.
    mm->filterCache();
    // Six ads were stored but four are offered: 1 as pop-up, 2 and 103 as banners and 3 as
    // background. Ads 101 and 102 stay in the cache unseen.
    EXPECT_EQ(ids(mm->listAdMarketing()), QList<int>{1});
    EXPECT_EQ(ids(mm->listAdDiv()), (QList<int>{2, 103}));
    EXPECT_EQ(ids(mm->listAdDiyBg()), QList<int>{3});
    EXPECT_EQ(mm->listAdMarketing().first().adContentList.size(), 1); // the link item is no picture
    EXPECT_EQ(mm->listAdDiyBg().first().adlink, QStringLiteral("12|背景音乐"));
}

} // namespace
