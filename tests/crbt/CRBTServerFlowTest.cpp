/*
 * Drives the manager's tone operations end to end against a server started as a local process.
 * Each test starts the server, points the client at it and fetches the list once. It then starts
 * operations on the shared CRBTManager, waits for the end event in the EventLog, and compares the
 * posted states and the manager's own list with what the carrier should now hold. The steps inside
 * a test build on each other: a tone set early on is cleared, replaced or deleted later, so
 * reordering them changes the expected lists.
 */
#include "tests/crbt/CrbtFixture.h"

#include "crbt/CRBTDelColorRing.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/CRBTUpload.h"
#include "tests/support/RingServerProcess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

// Every ring-back tone operation against the stand-in server's carrier.
class CRBTServerFlowTest : public CrbtFixture
{
protected:
    // A failed start returns before the client is pointed at the server. The extra arguments go
    // straight to the server's command line.
    void startServer(const QStringList& args = {})
    {
        ASSERT_TRUE(ring.start(args)) << ring.errorOutput().toStdString();
        ring.pointClientHere();
    }

    // Polls the event log, not the operation, so the end event has been delivered to handlers by
    // the time this returns. On timeout the server's request log is printed to show how far the
    // commands got.
    template <class Op>
    void waitFinished(const std::shared_ptr<Op>& op)
    {
        ASSERT_TRUE(test::waitUntil([&] { return events.finished(op); }, 30000))
            << ring.requestLog().join('\n').toStdString();
    }

    // Fetches the list (the first command also logs the device's user in).
    void refresh()
    {
        const auto fetch = manager->doGetColorRingList(2);
        waitFinished(fetch);
        ASSERT_EQ(fetch->state(), CRBTOperation::StateSucceeded) << fetch->resultMsg().toStdString();
    }

    TrackInfoPtr catalogueTone(qint64 id)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->trkName = QStringLiteral("目录铃声%1").arg(id);
        t->sourcetype = 2;
        return t;
    }

    // Looks a tone up by the catalogue id it was set from and gives null when the manager holds
    // none. The id is narrowed to 32 bits, so this does not suit uploaded tones, whose ids are
    // larger.
    TrackInfoPtr copyOf(qint64 catalogueId)
    {
        return manager->sourceTrackWithSourceID(qint32(catalogueId));
    }

    // Changes the delay of the running server, which the upload test starts with --test-control.
    // The reply is declared after the network manager and so is destroyed before it, which keeps
    // the manager from deleting its child a second time.
    void setCarrierDelay(const QString& seconds)
    {
        QNetworkAccessManager net;
        std::unique_ptr<QNetworkReply> reply(
            net.get(QNetworkRequest(QUrl(ring.baseUrl() + QStringLiteral("/_test/options?carrier-delay=") + seconds))));
        ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->readAll(), QByteArray("ok"));
    }

    // The log subscribes to the manager while the fixture is being constructed, before SetUp()
    // resets the manager, so subscriptions have to survive resetForTesting().
    test::RingServerProcess ring;
    EventLog events;
    CRBTManager* manager = CRBTManager::instance();
};

TEST_F(CRBTServerFlowTest, SetDeleteClearAndReplaceAtTheCarrier)
{
    startServer();
    refresh();
    // Starting from an empty list is what makes the count at the end of this test exact.
    EXPECT_TRUE(manager->colorRingList().isEmpty());

    // As the default: the start event, then the end after the follow-up list.
    const auto asDefault = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(catalogueTone(1008), {}, false));
    // Checked before waiting: the operation must be registered by the time doSetCRBT() returns,
    // and its slot must be free again once the end event is out.
    EXPECT_EQ(manager->registeredOperation(CRBTManager::kOperSetting), asDefault);
    waitFinished(asDefault);
    EXPECT_EQ(events.statesOf(asDefault), (QList<int>{1, 3}));
    EXPECT_EQ(asDefault->resultCode(), 1);
    EXPECT_EQ(asDefault->cmdPhase(), 1);
    EXPECT_FALSE(manager->registeredOperation(CRBTManager::kOperSetting));
    ASSERT_TRUE(copyOf(1008));
    // Compares shared pointers, so the default and the lookup by source id have to be the same
    // object, not merely equal tones.
    EXPECT_EQ(manager->defaultColorRing(), copyOf(1008));
    EXPECT_EQ(copyOf(1008)->diystate, 2);

    // For two contacts, with their caller texts.
    const ABContactPtr zhang = contacts.add(QStringLiteral("张三"), {QStringLiteral("139 0000 0001")});
    const ABContactPtr li = contacts.add(QStringLiteral("李,四"), {QStringLiteral("13900000002")});
    const SetCrbtInfoPtr forTwo = SetCrbtInfo::fromTrack_contacts(catalogueTone(1009), {zhang, li}, true);
    // Callers are joined with a bar and spaces inside a number are dropped: "139 0000 0001"
    // becomes 13900000001.
    EXPECT_EQ(forTwo->caller, QStringLiteral("13900000001|13900000002"));
    // The comma inside the second name becomes a space, while the bar separates the names in the
    // same order as the numbers.
    EXPECT_EQ(forTwo->callername, QStringLiteral("张三|李 四"));
    const auto forContacts = manager->doSetCRBT(forTwo);
    waitFinished(forContacts);
    EXPECT_EQ(forContacts->state(), CRBTOperation::StateSucceeded);
    ASSERT_TRUE(copyOf(1009));
    // Either number of the pair has to find the tone; here the second one is asked for alone.
    EXPECT_EQ(manager->colorRingOfTelNums({QStringLiteral("13900000002")}), copyOf(1009));
    // The default tone 1008 must not appear here, although it is in the manager's list.
    EXPECT_EQ(manager->contactColorRingList(), QList<TrackInfoPtr>{copyOf(1009)});
    EXPECT_FALSE(ring.requestLog().filter(QStringLiteral("callername")).isEmpty());

    // Clearing the callers keeps the tone.
    const auto clear = manager->doDelColorRingContacts(copyOf(1009));
    waitFinished(clear);
    EXPECT_EQ(events.statesOf(clear), (QList<int>{1, 3}));
    EXPECT_EQ(clear->res(), 1);
    EXPECT_TRUE(clear->isClearContacts());
    // Clearing leaves the local list marked as stale instead of correcting it, so the list is
    // fetched again before the callers are checked. The flag is polled because it may be raised
    // after the end event.
    EXPECT_TRUE(test::waitUntil([&] { return manager->isColorRingListDirty(); }));
    refresh();
    ASSERT_TRUE(copyOf(1009));
    EXPECT_TRUE(copyOf(1009)->callerDictionary().isEmpty());

    // Delete-then-set: 1009 goes, 1010 becomes the tone of 张三.
    const auto replace = manager->doReplace_replacedTrk_contacts(catalogueTone(1010), copyOf(1009), {zhang}, true);
    // Phase 0 is the deletion and phase 1 the setting. Both run inside one operation, so listeners
    // still see a single start and a single end, states 1 and 3.
    EXPECT_EQ(replace->cmdPhase(), 0);
    waitFinished(replace);
    EXPECT_EQ(events.statesOf(replace), (QList<int>{1, 3}));
    EXPECT_EQ(replace->cmdPhase(), 1);
    EXPECT_FALSE(replace->isClearSetting());
    EXPECT_FALSE(copyOf(1009));
    ASSERT_TRUE(copyOf(1010));
    EXPECT_EQ(manager->colorRingOfTelNums({QStringLiteral("13900000001")}), copyOf(1010));

    // Clear-then-set: the default 1008 keeps its place without callers; 1011 becomes the default.
    const auto swap = manager->doReplaceSetting_replacedTrk_contacts(catalogueTone(1011), copyOf(1008), {}, false);
    waitFinished(swap);
    EXPECT_EQ(swap->state(), CRBTOperation::StateSucceeded);
    // No contacts and a false last argument make the new tone the default, as in the first setting
    // of this test.
    EXPECT_TRUE(swap->crbtInfo()->isDefault);
    ASSERT_TRUE(copyOf(1008));
    EXPECT_FALSE(copyOf(1008)->isDefaultColorRing());
    EXPECT_EQ(manager->defaultColorRing(), copyOf(1011));

    // Deleting.
    const auto removal = manager->doDelColorRing(copyOf(1008));
    waitFinished(removal);
    EXPECT_EQ(removal->state(), CRBTOperation::StateSucceeded);
    EXPECT_EQ(removal->resMsg(), QStringLiteral("删除成功"));
    refresh();
    EXPECT_FALSE(copyOf(1008));
    // Four tones were set, 1008 to 1011; 1009 went with the replacement and 1008 just now, which
    // leaves 1010 and 1011.
    EXPECT_EQ(manager->colorRingList().size(), 2);
    EXPECT_TRUE(test::waitUntil([&] { return manager->pendingDeletions() == 0; }));
}

TEST_F(CRBTServerFlowTest, AnUploadedToneIsPendingThenActiveOrRefused)
{
    // With an hour's delay both uploads stay pending until the test sets the delay to 0, so
    // neither state depends on timing.
    startServer({QStringLiteral("--test-control"), QStringLiteral("--carrier-delay"), QStringLiteral("3600")});
    refresh();
    // Builds a recorded work together with its file of 2048 bytes. The record id and path derive
    // from the name, so two drafts need different names.
    auto draft = [&](const QString& name) {
        auto t = std::make_shared<TrackInfo>();
        t->trkName = name;
        t->trkRecordID = QStringLiteral("rec-") + name;
        t->targetFilePath = home.path() + QStringLiteral("/") + name + QStringLiteral(".wav");
        t->m4rplaytime = QStringLiteral("12.7");
        t->trkSize = 2048.9f;
        t->ringType = 3;
        writeFile(t->targetFilePath, QByteArray(2048, 'a'));
        return t;
    };
    const TrackInfoPtr mine = draft(QStringLiteral("我的作品"));
    const auto upload = manager->doUpload(mine);
    waitFinished(upload);
    ASSERT_EQ(upload->state(), CRBTOperation::StateSucceeded) << upload->resultMsg().toStdString();
    // Only the first and last states are pinned, so an upload may post others in between. The list
    // cannot be empty here, since waitFinished() needs at least one event.
    const QList<int> states = events.statesOf(upload);
    EXPECT_EQ(states.first(), 1);
    EXPECT_EQ(states.last(), 3);
    // The upload writes its outcome into the track that was passed in, which is why mine->trkID
    // can be used below.
    EXPECT_TRUE(mine->isPersonalCRBT);
    EXPECT_EQ(mine->uploadState, 0);
    // The carrier's identifiers go beyond 32 bits and are kept whole.
    EXPECT_GT(mine->trkID, qint64(std::numeric_limits<qint32>::max()));
    const TrackInfoPtr refused = draft(QStringLiteral("测试铃声"));
    waitFinished(manager->doUpload(refused));

    refresh();
    // Compares the full 64-bit id, unlike copyOf(), and returns null when the tone is not listed.
    auto listed = [&](qint64 id) -> TrackInfoPtr {
        for (const TrackInfoPtr& t : manager->colorRingList())
            if (t->trkID == id)
                return t;
        return nullptr;
    };
    ASSERT_TRUE(listed(mine->trkID));
    EXPECT_EQ(listed(mine->trkID)->diystate, 1);
    EXPECT_EQ(listed(refused->trkID)->diystate, 1);

    setCarrierDelay(QStringLiteral("0"));
    refresh();
    EXPECT_EQ(listed(mine->trkID)->diystate, 2);
    // The two drafts differ only in their name and what is built from it, yet this one ends in
    // state 4 where the other ends in 2.
    EXPECT_EQ(listed(refused->trkID)->diystate, 4);
    // A refused work still counts among the DIY tones.
    EXPECT_EQ(ids(manager->diyColorRingList()).size(), 2);

    // Setting the uploaded draft removes its local files only once the carrier accepted it.
    const auto set = manager->doSetCRBT(SetCrbtInfo::fromTrack_contacts(mine, {}, false));
    waitFinished(set);
    // An uploaded work is sent with idtype 2 and the carrier's own id as decimal text, so an id
    // above 32 bits passes unchanged.
    EXPECT_EQ(set->crbtInfo()->idtype, 2);
    EXPECT_EQ(set->crbtInfo()->ringid, QString::number(mine->trkID));
    EXPECT_EQ(set->resultCode(), 1);
    ASSERT_TRUE(manager->defaultColorRing());
    EXPECT_EQ(manager->defaultColorRing()->trkID, mine->trkID);
}
