/*
 * Drives the local library page as a user would: files and records are put in place, the page is
 * pushed and loaded, and then rows, segment buttons and alert buttons are tapped. Each test starts
 * from reset record and ringtone managers and a manual clock. What the lists show is checked
 * against the records in LocalRecordManager and against the files and property lists on disk,
 * because a deletion may have to reach all of them or stop short of some. The edit flag in Global
 * turns the same page into a chooser, so it has to be set before the page loads.
 */
#include "catalogue/pages/LocalDownListController.h"
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/LocalRecListController.h"
#include "catalogue/pages/UCTrackCell.h"
#include "platform/DemoDevice.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/ui/Button.h"
#include "ringtones/RingtonesManager.h"
#include "shell/NormAlertView.h"
#include "shell/RoundProgressView.h"
#include "shell/ZETCellMenu.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/Dialogs.h"

#include <QDir>
#include <QFile>

using test::topAlert;

namespace {

// Most helpers are static because the stores they fill are process-wide; only open() needs the
// fixture's own stack.
class LocalLibrary : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, and the resets below then drop what an earlier test left in
        // the two managers.
        CatalogueFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-prepared device.
        ASSERT_TRUE(plat::DemoDevice::prepare({}));
        LocalRecordManager::resetForTesting();
        RingtonesManager::resetForTesting();
        Global::setEditRingtoneState(false);
        plat::Clock::setManual(true);
    }
    void TearDown() override
    {
        // The flag is global and the chooser test leaves it on, so it is cleared here for whatever
        // runs next.
        Global::setEditRingtoneState(false);
        CatalogueFixture::TearDown();
    }

    // Creates a downloaded tone: a one-second file plus its record. The fields are filled in
    // before DownList is asked for the path, since that path is worked out from the track. The id
    // also feeds writeTone.
    static TrackInfoPtr download(qint64 id, int ringType)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->type = 2;
        t->ringType = ringType;
        t->trkName = QStringLiteral("下载%1").arg(id);
        const QString path = DownList::instance()->getTrackPath(t);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EXPECT rather than ASSERT, because fatal GoogleTest assertions only compile in functions
        // that return void.
        EXPECT_TRUE(plat::DemoDevice::writeTone(path, quint32(id), 1.0));
        LocalRecordManager::doAddTrkDown(t);
        return t;
    }
    // Creates a recording. Unlike a download it carries its own path in targetFilePath, built from
    // the record id: "r-1" gives diy/r-1.m4r under the documents folder. Two recordings may share
    // a track id as long as their record ids differ.
    static TrackInfoPtr recording(qint64 id, const QString& recordId, int ringType)
    {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = id;
        t->type = 2;
        t->ringType = ringType;
        t->trkRecordID = recordId;
        t->trkName = QStringLiteral("录制%1").arg(recordId);
        t->targetFilePath = plat::Paths::documents() + QStringLiteral("/diy/%1.m4r").arg(recordId);
        QDir().mkpath(QFileInfo(t->targetFilePath).absolutePath());
        EXPECT_TRUE(plat::DemoDevice::writeTone(t->targetFilePath, 7, 1.0));
        LocalRecordManager::doAddTrkDIY(t);
        return t;
    }
    // Installs the download as the default call ringtone; its installed file.
    static QString install(const TrackInfoPtr& t)
    {
        EXPECT_EQ(RingtonesManager::setAsRingtone_trkID_recordID_displayName(DownList::instance()->getTrackPath(t),
                                                                             qint32(t->trkID), {}, t->trkName),
                  RingtonesManager::kSuccess);
        // This call names no track, so it has to come after the one above that does.
        EXPECT_EQ(RingtonesManager::setDefaultRingtone(), RingtonesManager::kSuccess);
        // The installed name is derived from the same pair that was installed, the track id and an
        // empty record id; another pair would point to another file.
        return plat::Paths::safeChild(plat::Paths::ringtoneFolder(),
                                      RingtonesManager::newRingFileName_recordID(qint32(t->trkID), {}));
    }

    // Pushes the page without animation and loads it at once. Pending events are processed before
    // returning, so callers can tap and read rows straight away.
    LocalLibHomeController* open()
    {
        auto* page = new LocalLibHomeController(stack);
        stack->doPushViewController_animated(page, false);
        page->doLoadData();
        QCoreApplication::processEvents();
        return page;
    }

    // Taps yes or no on the top alert, then moves the manual clock by the alert delay so that the
    // work waiting behind the answer runs before the caller checks. A failed assertion leaves only
    // this helper, not the calling test.
    static void answer(bool yes)
    {
        NormAlertView* alert = topAlert();
        ASSERT_NE(alert, nullptr);
        test::tapCenter(yes ? alert->btnDetermine : alert->btnCancel);
        plat::Clock::advance(LocalListController::kAlertDelayMs);
        QCoreApplication::processEvents();
    }
    // Goes through the two calls a table makes for a swipe: first whether the row may be edited,
    // then the deletion. The row counts table rows, so an index taken from names() fits only while
    // no menu row is open above it.
    static void swipeDelete(PageBaseAlert* list, int row)
    {
        ASSERT_TRUE(list->tableView_canEditRowAtIndexPath(list->baseTableView, {0, row}));
        list->tableView_commitEditingStyle_forRowAtIndexPath(list->baseTableView,
                                                             plat::TableViewDataSource::EditingStyle::Delete, {0, row});
        QCoreApplication::processEvents();
    }
    // Names in list order, without the menu row that an open cell menu adds to _listData.
    static QStringList names(PageBaseAlert* list)
    {
        QStringList out;
        for (int i = 0; i < list->_listData.size(); ++i)
            if (const TrackInfoPtr t = list->trackAt(i); t && !t->isMenu)
                out << t->trkName;
        return out;
    }
    // Reads the index from disk on each call, so it sees what was really written. Without a
    // "Ringtones" entry the map is empty and the answer is false.
    static bool indexHas(const QString& name)
    {
        const QVariantMap tones =
            plat::PropertyList::readFile(plat::Paths::ringtoneIndexFile()).toMap().value("Ringtones").toMap();
        for (const QVariant& v : tones)
            if (v.toMap().value("Name").toString() == name)
                return true;
        return false;
    }
    // Also read afresh from disk; a missing key gives an empty string.
    static QString callPreference()
    {
        return plat::PropertyList::readFile(plat::Paths::systemPreferencesFile())
            .toMap()
            .value(RingtonesManager::kRingtonePrefKey)
            .toString();
    }
};

TEST_F(LocalLibrary, DeletingAnInstalledDownloadAsksBeforeTouchingTheSystemCopy)
{
    const TrackInfoPtr a = download(1001, 1);
    download(1002, 2);
    download(1003, 3);
    const QString installed = install(a);
    const QString preference = callPreference();
    // The later comparisons with this value only mean something if the installation really set it.
    ASSERT_TRUE(preference.startsWith("itunes:"));

    LocalLibHomeController* page = open();
    LocalDownListController* list = page->_localDownlist;
    EXPECT_EQ(names(list).size(), 3); // every ring type in the manager
    EXPECT_TRUE(list->viewNoData->isHidden());
    test::renderToPng(window.get(), QStringLiteral("local-library-downloads"));

    // "否": the row and its record go, the installed tone stays.
    swipeDelete(list, names(list).indexOf(a->trkName));
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), LocalDownListController::kTagDelete);
    test::renderToPng(window.get(), QStringLiteral("local-library-delete-question"));
    // While the question is open nothing has been removed from the system side.
    EXPECT_TRUE(QFile::exists(installed));
    answer(false);
    EXPECT_FALSE(names(list).contains(a->trkName));
    EXPECT_EQ(LocalRecordManager::getDownTrkWithId(a->trkID), nullptr);
    EXPECT_TRUE(QFile::exists(installed));
    EXPECT_TRUE(indexHas(a->trkName));
    EXPECT_EQ(callPreference(), preference);
    // Answering no brings no follow-up alert, unlike the yes branch below.
    EXPECT_EQ(topAlert(), nullptr);

    // "是": the installed file, its index entry and the preference go too.
    download(1001, 1);
    // The first round removed the record, so the download was put back and the open list has to
    // load again to show it. The installed copy is still there from the first round, which is why
    // the question comes up again.
    list->doLoadData();
    swipeDelete(list, names(list).indexOf(a->trkName));
    answer(true);
    EXPECT_FALSE(names(list).contains(a->trkName));
    EXPECT_FALSE(QFile::exists(installed));
    EXPECT_FALSE(indexHas(a->trkName));
    EXPECT_NE(callPreference(), preference);
    // After a yes a second alert reports the deletion. It is tapped away here, since the next step
    // checks that no alert is open.
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), LocalListController::kTagDeleted);
    test::tapCenter(topAlert()->btnOnly);
    QCoreApplication::processEvents();

    // A tone that is not installed goes without a question.
    swipeDelete(list, 0);
    EXPECT_EQ(topAlert(), nullptr);
    // Three downloads, less the installed one and the one just swiped, leave one.
    EXPECT_EQ(names(list).size(), 1);
}

TEST_F(LocalLibrary, ClearingTheRecordingsLeavesEverythingElse)
{
    const TrackInfoPtr kept = download(1001, 1);
    const QString installed = install(kept);
    const TrackInfoPtr r1 = recording(2001, "r-1", 1);
    const TrackInfoPtr r2 = recording(2002, "r-2", 2);
    recording(2003, "r-3", 3); // ring-back tone recordings are not listed

    LocalLibHomeController* page = open();
    test::tapCenter(page->btnReclist);
    QCoreApplication::processEvents();
    // The tag is 0 for the downloads and something else for the recordings; line order in the test
    // checks both directions of the switch.
    EXPECT_NE(page->flagTag(), 0);
    LocalRecListController* list = page->_localReclist;
    EXPECT_EQ(names(list), (QStringList{r1->trkName, r2->trkName}));
    test::renderToPng(window.get(), QStringLiteral("local-library-recordings"));

    test::tapCenter(list->btnClearAll);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->tag(), LocalRecListController::kTagClear);
    test::renderToPng(window.get(), QStringLiteral("local-library-clear-question"));
    answer(true);
    EXPECT_TRUE(names(list).isEmpty());
    EXPECT_FALSE(list->viewNoData->isHidden());
    EXPECT_FALSE(QFile::exists(r1->targetFilePath));
    EXPECT_FALSE(QFile::exists(r2->targetFilePath));
    EXPECT_TRUE(LocalRecordManager::getDIYListWithType(1).isEmpty());
    // Clearing removes what the list shows, types 1 and 2. The type 3 recording was not listed, so
    // its record must survive.
    EXPECT_EQ(LocalRecordManager::getDIYListWithType(3).size(), 1);
    // The download leaves three traces that clearing must not touch: its record, its own file and
    // the copy installed as a ringtone.
    EXPECT_NE(LocalRecordManager::getDownTrkWithId(kept->trkID), nullptr);
    EXPECT_TRUE(QFile::exists(DownList::instance()->getTrackPath(kept)));
    EXPECT_TRUE(QFile::exists(installed));

    test::tapCenter(page->btnDownlist);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->flagTag(), 0);
    EXPECT_EQ(names(page->_localDownlist), QStringList{kept->trkName});
}

TEST_F(LocalLibrary, APlayingRecordingShowsOnItsOwnRowAndADownloadOnNone)
{
    // Two recordings of one tone share its track id, and so does its download.
    recording(2001, "r-1", 1);
    const TrackInfoPtr second = recording(2001, "r-2", 1);
    download(2001, 1);
    LocalLibHomeController* page = open();
    test::tapCenter(page->btnReclist);
    QCoreApplication::processEvents();
    LocalRecListController* recordings = page->_localReclist;
    ASSERT_EQ(names(recordings).size(), 2);
    // Gives null when the row is absent or holds another kind of cell, such as a menu, hence the
    // check before the pointers are used.
    auto cellAt = [](PageBaseAlert* list, int row) {
        return dynamic_cast<UCTrackCell*>(list->baseTableView->cellForRowAtIndexPath({0, row}));
    };
    const int playing = names(recordings).indexOf(second->trkName);
    UCTrackCell* mine = cellAt(recordings, playing);
    // With two rows, 1 - playing is the other one: 0 gives 1 and 1 gives 0.
    UCTrackCell* other = cellAt(recordings, 1 - playing);
    ASSERT_TRUE(mine && other);

    tapRow(recordings->baseTableView, playing);
    // The track id is the same for both recordings, so the record id is what tells which one
    // plays.
    ASSERT_TRUE(waitFor([&] { return PlayUtil::getTrackRecordID() == second->trkRecordID && !mine->imageViewMask->isHidden(); }))
        << "the playing recording's row shows it";
    EXPECT_TRUE(other->imageViewMask->isHidden());
    // The progress call carries no track, so the list has to work out the row itself.
    recordings->OnUpdateProgress_currentValue(10, 5);
    EXPECT_FALSE(mine->_progressView->isHidden());
    EXPECT_TRUE(other->_progressView->isHidden());
    recordings->OnPlayFinished(second);
    // The end of playback alone does not take the progress view off the row.
    EXPECT_FALSE(mine->_progressView->isHidden());

    // The download of the same tone plays: not a recording of this list.
    test::tapCenter(page->btnDownlist);
    QCoreApplication::processEvents();
    tapRow(page->_localDownlist->baseTableView, 0);
    // An empty record id marks the playing track as a download.
    ASSERT_TRUE(waitFor([] { return PlayUtil::isPlaying() && PlayUtil::getTrackRecordID().isEmpty(); }));
    // The callbacks are handed to the recordings list directly, so the check does not depend on
    // whether a list that is not showing still receives them. The shared track id must not make
    // either row light up.
    recordings->OnPlay(PlayUtil::getTrack());
    recordings->OnStateChange(true);
    recordings->OnUpdateProgress_currentValue(10, 5);
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(cellAt(recordings, row)->imageViewMask->isHidden()) << row;
        EXPECT_TRUE(cellAt(recordings, row)->_progressView->isHidden()) << row;
    }
}

TEST_F(LocalLibrary, AsAChooserItListsTheCategoryAndOffersTheLocalMenu)
{
    download(1001, 1);
    const TrackInfoPtr sms = download(1002, 2);
    recording(2001, "r-1", 1);
    const TrackInfoPtr smsRec = recording(2002, "r-2", 2);
    // Both globals are set before open(), because the page loads its rows inside it. Category 2
    // then keeps tone 1002 and recording r-2, and the type 1 entries drop out.
    Global::setSetupCategory(2);
    Global::setEditRingtoneState(true);

    LocalLibHomeController* page = open();
    LocalDownListController* list = page->_localDownlist;
    EXPECT_EQ(names(list), QStringList{sms->trkName});
    // Rows that can be swiped away in the normal mode are fixed while choosing.
    EXPECT_FALSE(list->tableView_canEditRowAtIndexPath(list->baseTableView, {0, 0}));
    tapRow(list->baseTableView, 0);
    ASSERT_NE(list->cellMenu(), nullptr);
    bool confirm = false;
    // findChildren also returns hidden buttons, so visibility is tested along with the title.
    for (plat::Button* b : list->cellMenu()->findChildren<plat::Button*>())
        confirm = confirm || (b->isVisible() && b->title() == QStringLiteral("确认更换"));
    EXPECT_TRUE(confirm);
    EXPECT_FALSE(PlayUtil::isPlaying());

    test::tapCenter(page->btnReclist);
    QCoreApplication::processEvents();
    EXPECT_EQ(names(page->_localReclist), QStringList{smsRec->trkName});
}

} // namespace
