/*
 * Checks how a track's file address is chosen from a list and how a lookup fills that list. The
 * choice is a static function tested on hand-made entries. The lookups run asynchronously on the
 * downloads fixture, so those tests wait for a callback or a notice before they look at the
 * result.
 */
#include "tests/playback/DownloadsFixture.h"

#include "playback/TrackUrlManager.h"

TEST(TrackUrlManagerKindTest, PicksTheFirstEntryOfTheKindsType)
{
    auto entry = [](int type, const QString& url) {
        auto e = std::make_shared<TrackFileUrl>();
        e->type = type;
        e->url = url;
        return e;
    };
    const QList<TrackFileUrlPtr> list{entry(1, "p1"), entry(3, "s1"), entry(2, "d1"), entry(2, "d2")};
    // Kind 1 looks for type 2 and kind 2 for type 3, while 0 and the unknown kinds 5 and -1 look
    // for type 1. Two entries have type 2, and d1 wins because it comes first.
    const QList<QPair<int, QString>> cases{{0, "p1"}, {1, "d1"}, {2, "s1"}, {5, "p1"}, {-1, "p1"}};
    for (const auto& [kind, url] : cases) {
        const TrackFileUrlPtr found = TrackUrlManager::getTrackFileUrlWith_onArray(kind, list);
        ASSERT_TRUE(found) << kind;
        EXPECT_EQ(found->url, url) << kind;
    }
    // A missing type gives null, with no fallback to another entry.
    EXPECT_FALSE(TrackUrlManager::getTrackFileUrlWith_onArray(1, {entry(1, "p1")}));
    EXPECT_FALSE(TrackUrlManager::getTrackFileUrlWith_onArray(0, {}));
}

using TrackUrlManagerTest = DownloadsFixture;

TEST_F(TrackUrlManagerTest, ALookupStoresTheAddressesAndOnlyTheLastOneCallsBack)
{
    TrackUrlManager resolver;
    QObject target;
    QStringList called;
    auto first = std::make_shared<TrackInfo>();
    first->trkID = 1030;
    auto second = std::make_shared<TrackInfo>();
    second->trkID = 1031;
    resolver.doGetTrackUrl_target_action_type(first, plat::Action(&target, [&] { called << "first"; }), 1);
    resolver.doGetTrackUrl_target_action_type(second, plat::Action(&target, [&] { called << "second"; }), 3);
    ASSERT_TRUE(test::waitUntil([&] { return !called.isEmpty(); }));
    // One more round of events gives a late callback of the first lookup the chance to show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(called, QStringList{"second"});
    EXPECT_TRUE(first->arrayTrackFileUrl.isEmpty());
    const TrackFileUrlPtr download = TrackUrlManager::getTrackFileUrlWith_onArray(1, second->arrayTrackFileUrl);
    ASSERT_TRUE(download);
    EXPECT_TRUE(download->url.endsWith(QStringLiteral("/audio/1031.m4a")));
    EXPECT_FALSE(resolver.isLookupPending());
}

TEST_F(TrackUrlManagerTest, AFailedLookupTellsTheUserAndCallsNobody)
{
    TrackUrlManager resolver;
    QObject target;
    bool called = false;
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 99999;
    resolver.doGetTrackUrl_target_action_type(track, plat::Action(&target, [&] { called = true; }), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.notices.isEmpty(); }));
    EXPECT_EQ(toasts.notices, QStringList{QStringLiteral("数据获取失败")});
    EXPECT_FALSE(called);
}
