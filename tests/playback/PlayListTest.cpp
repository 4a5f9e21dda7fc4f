/*
 * Exercises the shared play list: adding, inserting, removing, moving, play modes, lookups and the
 * saved file. The fixture resets the list and the player around each test and attaches a recorder
 * to both. A typical test fills the list, performs an operation, then compares the order, the
 * current track, the tracks started and the change notices. Two orders matter:
 * getTracksOfSequence() is the list order and getTracks() the order of playing, which shuffling
 * changes. currentIndex() counts in the second one.
 */
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "playback/DownUtil.h"
#include "playback/PlayList.h"
#include "playback/PlayUtil.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace {

// std::vector: comparing two empty QLists of numbers trips the sanitizer.
using Ids = std::vector<qint64>;

class PlayerRecorder : public PlayerDelegate
{
public:
    // A null track is recorded as 0, an id that no track in these tests has.
    void OnPlay(const TrackInfoPtr& track) override { played.push_back(track ? track->trkID : 0); }
    void OnEnd(const TrackInfoPtr&) override { ++ends; }

    Ids played;
    int ends = 0;
};

class ChangeCounter : public PlayListDelegate
{
public:
    void OnPlaylistChange() override { ++count; }
    int count = 0;
};

Ids idsOf(const QList<TrackInfoPtr>& tracks)
{
    Ids ids;
    for (const TrackInfoPtr& track : tracks)
        ids.push_back(track->trkID);
    return ids;
}

// Takes a copy, so the caller's list keeps its order. It is for comparisons where shuffling makes
// the order unpredictable and only the set of ids counts.
Ids sorted(Ids ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

class PlayListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list and the player outlive a single test. Both are reset before the recorders are
        // attached, so nothing the resets announce is recorded.
        list->resetForTesting();
        PlayUtil::resetForTesting();
        PlayUtil::addDelegate_forMode(&player, QStringLiteral("PlayListTest"));
        list->setDelegate(&changes);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the recorders and the
        // temporary home still exist during these resets.
        PlayUtil::resetForTesting();
        list->resetForTesting();
    }

    // A downloaded track: the player takes its file and never the network.
    static TrackInfoPtr track(qint64 id)
    {
        auto record = std::make_shared<TrackInfo>();
        record->trkID = id;
        record->trkName = QStringLiteral("铃声%1").arg(id);
        // The path is worked out from the record, so the id and the name have to be set before
        // this call.
        plat::AtomicFile::write(DownUtil::getTrkFilePath(record), "not audio");
        return record;
    }
    static QList<TrackInfoPtr> tracks(const Ids& ids)
    {
        QList<TrackInfoPtr> records;
        for (qint64 id : ids)
            records.append(track(id));
        return records;
    }
    // A fresh sequential list with the given current position, no notices counted.
    void fill(const Ids& ids, int current = 0)
    {
        // 42 becomes objID(), which the removal tests look for again. Only the change count is
        // cleared here: a test that checks player.played clears it after filling.
        list->insertTracks_listID_objID_playIndex(tracks(ids), 1, 42, current);
        changes.count = 0;
    }

    // Members are built in this order and destroyed in reverse, so the temporary home is in place
    // before the list is first asked for and goes away last.
    test::TempHome home;
    PlayList* list = PlayList::instance();
    PlayerRecorder player;
    ChangeCounter changes;
};

TEST_F(PlayListTest, AppendingAListedTrackChangesNothing)
{
    fill({1, 2}, 1);
    const QList<TrackInfoPtr> before = list->getTracksOfSequence();

    // This is a new record with id 2, so it is recognised by its id and not by its address. The
    // comparison with the earlier list is by pointer and shows that the listed record was not
    // swapped for the new one.
    list->appendTrack(track(2));

    EXPECT_EQ(list->getTracksOfSequence(), before);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(sorted(idsOf(list->getTracks())), Ids({1, 2}));
}

TEST_F(PlayListTest, AppendingTracksWithPlay)
{
    struct Case
    {
        const char* name;
        Ids appended;
        bool play;
        Ids sequence;
        int current;
        Ids played;
    };
    // Listed tracks are left out and the first new one is played. With {2, 6} on {1, 2}, 2 is
    // dropped, 6 lands at index 2 and plays. When nothing is new, nothing plays and the current
    // index stays 0.
    const Case cases[] = {
        {"three new, play", {3, 4, 5}, true, {1, 2, 3, 4, 5}, 2, {3}},
        {"listed first, play", {2, 6}, true, {1, 2, 6}, 2, {6}},
        {"only listed, play", {1, 2}, true, {1, 2}, 0, {}},
        {"new, no play", {3}, false, {1, 2, 3}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill({1, 2});
        player.played.clear();

        list->appendTracks_isPlay(tracks(c.appended), c.play);

        EXPECT_EQ(idsOf(list->getTracksOfSequence()), c.sequence);
        EXPECT_EQ(list->currentIndex(), c.current);
        EXPECT_EQ(player.played, c.played);
        // One notice comes for the whole batch, even if every track was already listed.
        // appendTrack() differs: it sends none for a listed track.
        EXPECT_EQ(changes.count, 1);
        if (!c.played.empty()) {
            ASSERT_TRUE(PlayUtil::getTrack());
            EXPECT_EQ(PlayUtil::getTrack()->trkID, c.played.front());
        }
    }
}

TEST_F(PlayListTest, Inserting)
{
    struct Case
    {
        const char* name;
        std::function<void(PlayList*)> insert;
        Ids sequence;
        qint64 current;
        Ids played;
    };
    // The list starts as {1, 2, 3} with 2 as current. A single insert without a play argument goes
    // before the last track and becomes current without being played. Inserting 9 at the front
    // with play off moves track 2 from index 1 to 2, and it stays current. For {2, 8}, 2 is first
    // taken out, leaving {1, 3}, then 8 and 2 are added in reverse; index 1 now holds 3, which
    // becomes current.
    const Case cases[] = {
        {"new track goes before the last", [](PlayList* l) { l->insertTrack(track(9)); }, {1, 2, 9, 3}, 9, {}},
        {"listed track moves before the last", [](PlayList* l) { l->insertTrack(track(1)); }, {2, 1, 3}, 1, {}},
        {"first and played", [](PlayList* l) { l->insertTrack_isPlay(track(9), true); }, {9, 1, 2, 3}, 9, {9}},
        {"first, current kept", [](PlayList* l) { l->insertTrack_isPlay(track(9), false); }, {9, 1, 2, 3}, 2, {}},
        {"several, reversed at the end", [](PlayList* l) { l->insertTracks(tracks({2, 8})); }, {1, 3, 8, 2}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill({1, 2, 3}, 1);
        player.played.clear();

        c.insert(list);

        EXPECT_EQ(idsOf(list->getTracksOfSequence()), c.sequence);
        ASSERT_TRUE(list->getCurrent());
        EXPECT_EQ(list->getCurrent()->trkID, c.current);
        EXPECT_EQ(player.played, c.played);
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(sorted(idsOf(list->getTracks())), sorted(c.sequence));
    }
}

TEST_F(PlayListTest, RemovingTheLastTrackStopsThePlayer)
{
    fill({1});
    // Played through the list so that the player really holds a track that the removal has to
    // stop.
    list->appendTracks_isPlay(tracks({2}), true);
    ASSERT_TRUE(PlayUtil::getTrack());
    // Starting track 2 may already have reported an end, so the count begins here.
    player.ends = 0;

    list->removeTrackArray(tracks({1, 2}));

    EXPECT_EQ(list->getTracksCount(), 0);
    EXPECT_TRUE(list->getTracks().isEmpty());
    EXPECT_EQ(list->objID(), -1);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_GE(player.ends, 1);
    EXPECT_FALSE(PlayUtil::getTrack());
    EXPECT_FALSE(list->getCurrent());
}

TEST_F(PlayListTest, RemovingKeepsOrMovesTheCurrentTrack)
{
    struct Case
    {
        const char* name;
        Ids removed;
        Ids sequence;
        qint64 current;
        Ids played;
    };
    // The list starts as {1, 2, 3, 4} with 3 as current, at index 2. Removing 1 shifts the index
    // so that 3 stays current and nothing is started. Removing {3, 4} works one track at a time: 3
    // goes and 4 is played, then 4 goes, the position is past the end and wraps to 1, which is
    // played as well. That is why two starts are recorded.
    const Case cases[] = {
        {"before the current", {1}, {2, 3, 4}, 3, {}},
        {"after the current", {4}, {1, 2, 3}, 3, {}},
        {"the current plays the next", {3}, {1, 2, 4}, 4, {4}},
        {"the current, then the last: wraps", {3, 4}, {1, 2}, 1, {4, 1}},
        {"not listed", {7}, {1, 2, 3, 4}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill({1, 2, 3, 4}, 2);
        player.played.clear();

        list->removeTrackArray(tracks(c.removed));

        EXPECT_EQ(idsOf(list->getTracksOfSequence()), c.sequence);
        ASSERT_TRUE(list->getCurrent());
        EXPECT_EQ(list->getCurrent()->trkID, c.current);
        EXPECT_EQ(player.played, c.played);
        EXPECT_EQ(list->objID(), 42);
    }
}

TEST_F(PlayListTest, CurrentAtTheLengthWrapsToTheFirst)
{
    fill({1, 2, 3}, 3);
    ASSERT_EQ(list->currentIndex(), 3);

    // An index equal to the length is accepted and stored as it is. It is getCurrent() that wraps
    // it, and it writes 0 back, so this getter changes state. An index further out, such as 4 for
    // three tracks, gives null and is left alone.
    ASSERT_TRUE(list->getCurrent());
    EXPECT_EQ(list->getCurrent()->trkID, 1);
    EXPECT_EQ(list->currentIndex(), 0);

    fill({1, 2, 3}, 4);
    EXPECT_FALSE(list->getCurrent());
    EXPECT_EQ(list->currentIndex(), 4);
    fill({1, 2, 3}, -1);
    EXPECT_FALSE(list->getCurrent());
}

TEST_F(PlayListTest, MovingWrapsAround)
{
    fill({1, 2, 3}, 2);
    list->goNext();
    EXPECT_EQ(list->currentIndex(), 0);
    list->goPrev();
    EXPECT_EQ(list->currentIndex(), 2);
    list->goPrev();
    EXPECT_EQ(list->currentIndex(), 1);

    list->setPlayMode(PlayList::kShuffled);
    // Seven steps over three tracks are enough to go past the end more than once, and each track
    // must still be there exactly once. The order itself is random, so only the set is compared.
    for (int step = 0; step < 7; ++step) {
        list->goNext();
        ASSERT_TRUE(list->getCurrent());
        EXPECT_EQ(sorted(idsOf(list->getTracks())), Ids({1, 2, 3}));
    }
    // Four steps back over three tracks have to cross the start, whatever the index was, so the
    // range checks below cover the wrap.
    list->goPrev();
    list->goPrev();
    list->goPrev();
    list->goPrev();
    EXPECT_GE(list->currentIndex(), 0);
    EXPECT_LT(list->currentIndex(), 3);
}

TEST_F(PlayListTest, PlayModeKeepsTheCurrentTrack)
{
    fill({1, 2, 3, 4, 5, 6}, 3);
    const TrackInfoPtr current = list->getCurrent();
    ASSERT_EQ(current->trkID, 4);

    list->setPlayMode(PlayList::kShuffled);
    EXPECT_EQ(list->getCurrent(), current);
    // After shuffling, the index has to point at the same track in the new playing order, not at
    // its old place in the list.
    EXPECT_EQ(list->getTracks().at(list->currentIndex()), current);
    EXPECT_EQ(sorted(idsOf(list->getTracks())), Ids({1, 2, 3, 4, 5, 6}));

    // A removed track leaves both orders.
    const qint64 other = list->getTracks().at(list->currentIndex() == 0 ? 1 : 0)->trkID;
    // The removed track comes from place 0, or from place 1 if the current track is at 0, so it is
    // never the current one.
    list->removeTrackArray(tracks({other}));
    EXPECT_EQ(list->getCurrent(), current);
    EXPECT_EQ(PlayList::indexOf_trkID(list->getTracks(), other), -1);

    // In mode 0 the playing order is the list order again, so the index must be recalculated to
    // the track's place in the list.
    list->setPlayMode(0);
    EXPECT_EQ(list->getCurrent(), current);
    EXPECT_EQ(list->currentIndex(), list->trackIndex(current));
}

TEST_F(PlayListTest, Lookups)
{
    fill({5, 6, 7}, 1);
    EXPECT_EQ(list->trackIndex(track(7)), 2);
    // The two lookups report a missing track differently: trackIndex() with kNotListed,
    // indexOf_trkID() with -1.
    EXPECT_EQ(list->trackIndex(track(8)), PlayList::kNotListed);
    EXPECT_TRUE(list->existTrack(track(5)));
    EXPECT_EQ(list->getTrack(6), list->getTracksOfSequence().at(1));
    EXPECT_FALSE(list->getTrack(0));
    EXPECT_EQ(PlayList::indexOf_trkID(list->getTracksOfSequence(), 0), -1);
    // The argument is an index, not an id: the place after 1 holds track 7. Unlike goNext(), this
    // does not wrap, so the last place has no next track.
    EXPECT_EQ(list->getNext(1)->trkID, 7);
    EXPECT_FALSE(list->getNext(2));
    EXPECT_EQ(list->getPrav(1)->trkID, 5);

    // The dictionary is keyed by the track id as text. An id without an entry, such as 7, gives
    // chapter 0.
    list->setDictionary_cId(12, QStringLiteral("6"));
    EXPECT_EQ(list->trkTochapter(6), 12);
    EXPECT_EQ(list->trkTochapter(7), 0);
}

TEST_F(PlayListTest, TheDelegateIsNotOwned)
{
    {
        ChangeCounter shortLived;
        list->setDelegate(&shortLived);
        list->appendTrack(track(1));
        EXPECT_EQ(shortLived.count, 1);
    }
    // The delegate was destroyed at the end of the block without being detached. The list has to
    // notice that by itself, or this append would call a dead object.
    list->appendTrack(track(2));
    EXPECT_FALSE(list->delegate());
}

TEST_F(PlayListTest, SavedFileReadsBack)
{
    fill({1, 2, 3, 4}, 2);
    list->setPlayMode(PlayList::kShuffled);
    list->noGuide();
    // Called twice so that the saved value is 2, which shows that it is a count and not a flag.
    list->setTagSuffix();
    list->setTagSuffix();
    list->set3G(true);
    ASSERT_TRUE(list->saveLocalData());

    const QVariantMap file = plat::PropertyList::readFile(PlayList::filePath()).toMap();
    EXPECT_EQ(idsOf(TrackInfo::getListRingJson(file.value(QStringLiteral("list")), TrackInfo::Source::Store)),
              Ids({1, 2, 3, 4}));
    // The current track's place in the list order, whatever the play mode.
    EXPECT_EQ(file.value(QStringLiteral("idx")).toInt(), 2);
    EXPECT_EQ(file.value(QStringLiteral("mod")).toInt(), 2);
    EXPECT_EQ(file.value(QStringLiteral("guide")).toInt(), 1);
    EXPECT_EQ(file.value(QStringLiteral("suffix")).toInt(), 2);
    // The type is checked as well as the value, because a number stored here would also convert to
    // true.
    EXPECT_EQ(file.value(QStringLiteral("3g")).typeId(), QMetaType::Bool);
    EXPECT_TRUE(file.value(QStringLiteral("3g")).toBool());
    EXPECT_FALSE(file.value(QStringLiteral("wifi")).toBool());

    // Empties the list in memory, so the values checked after loading can only come from the file.
    // The delegate is attached again to count the notices of the load, which must be exactly one.
    list->resetForTesting();
    list->setDelegate(&changes);
    changes.count = 0;
    list->loadLocalData();
    EXPECT_EQ(idsOf(list->getTracksOfSequence()), Ids({1, 2, 3, 4}));
    EXPECT_EQ(list->getTracksOfSequence().first()->trkName, QStringLiteral("铃声1"));
    EXPECT_EQ(list->playMode(), PlayList::kShuffled);
    ASSERT_TRUE(list->getCurrent());
    // Index 2 was saved in list order and means track 3. Loading in shuffled mode must find that
    // track's place in the new playing order.
    EXPECT_EQ(list->getCurrent()->trkID, 3);
    EXPECT_TRUE(list->hasGuide());
    EXPECT_EQ(list->newTagSuffix(), 2);
    EXPECT_TRUE(list->is3G());
    EXPECT_FALSE(list->isWifi());
    EXPECT_EQ(changes.count, 1);
}

TEST_F(PlayListTest, UnreadableFileIsKeptAside)
{
    const QByteArray junk("<plist><dict><key>list");
    ASSERT_TRUE(plat::AtomicFile::write(PlayList::filePath(), junk));

    list->loadLocalData();
    EXPECT_EQ(list->getTracksCount(), 0);
    QFile aside(PlayList::filePath() + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), junk);

    list->appendTrack(track(1));
    ASSERT_TRUE(list->saveLocalData());
    EXPECT_TRUE(plat::PropertyList::readFile(PlayList::filePath()).isValid());
}

TEST_F(PlayListTest, SavingOverAnUnreadableFileKeepsItAside)
{
    const QByteArray junk("not a property list");
    ASSERT_TRUE(plat::AtomicFile::write(PlayList::filePath(), junk));

    // Nothing is loaded first, so saveLocalData() itself has to find that the existing file cannot
    // be read and move it aside before writing.
    list->appendTrack(track(1));
    ASSERT_TRUE(list->saveLocalData());

    QFile aside(PlayList::filePath() + QStringLiteral(".bad"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), junk);
}

TEST_F(PlayListTest, StoredElementsThatAreNotDictionariesAreSkipped)
{
    // The saved index counts only the elements that are kept. Place 1 of the raw list is the text
    // "junk", but after skipping it and the 7, index 1 is track 2. There is no "mod" entry, so the
    // play mode falls back to 0.
    const QVariantMap file{
        {QStringLiteral("list"), QVariantList{track(1)->toRingJson(), QStringLiteral("junk"), 7, track(2)->toRingJson()}},
        {QStringLiteral("idx"), 1}};
    ASSERT_TRUE(plat::PropertyList::writeFile(PlayList::filePath(), file));

    list->loadLocalData();

    EXPECT_EQ(idsOf(list->getTracksOfSequence()), Ids({1, 2}));
    EXPECT_EQ(list->getCurrent()->trkID, 2);
    EXPECT_EQ(list->playMode(), 0);
    // Bad elements inside a proper list are only dropped; the file as a whole still counts as
    // readable and is not set aside.
    EXPECT_FALSE(QFileInfo::exists(PlayList::filePath() + QStringLiteral(".bad")));
}

} // namespace
