#pragma once

#include "tests/support/PageSteps.h"
#include "tests/server/ServerClient.h"

#include "catalogue/pages/ActivityCaseListController.h"
#include "catalogue/pages/ActivityDetailController.h"
#include "catalogue/pages/ActivityHomeController.h"
#include "catalogue/pages/LibHomeController.h"
#include "catalogue/pages/LocalLibHomeController.h"
#include "catalogue/pages/LocalRecListController.h"
#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SetAsActions.h"
#include "catalogue/pages/UCTrackCell.h"
#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/UserInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTUpload.h"
#include "crbt/pages/ColorRingLocalMgrController.h"
#include "crbt/pages/ColorRingMainMgrController.h"
#include "crbt/pages/CRBTReplaceController.h"
#include "crbt/pages/NotificationViewController.h"
#include "crbt/pages/UCColorRingRemoteCell.h"
#include "crbt/SPProcGeneral.h"
#include "navigation/MainViewController.h"
#include "navigation/PallimorAppDelegate.h"
#include "navigation/RootViewController.h"
#include "platform/Analytics.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SqlDatabase.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "ringtones/pages/ContactHomeController.h"
#include "ringtones/pages/FriendDetailController.h"
#include "ringtones/pages/FriendManagerController.h"
#include "ringtones/pages/ZETFriendItem.h"
#include "ringtones/pages/ZETFriendList.h"
#include "ringtones/RingtonesManager.h"
#include "shell/InputAlertView.h"
#include "shell/UploadAlertView.h"
#include "studio/pages/CutMusicViewController.h"
#include "studio/pages/CutSlider.h"
#include "studio/pages/IPodMusicViewController.h"
#include "studio/pages/PageRingDIY.h"
#include "studio/pages/SelMusicViewController.h"
#include "studio/pages/UIMaskView.h"
#include "studio/RingSystemData.h"
#include "studio/RingSystemKit.h"
#include "tests/studio/StudioFixtures.h"
#include "tests/support/AppScenario.h"
#include "tests/support/CellMenus.h"
#include "tests/support/Dialogs.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/SystemRingtones.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <gtest/gtest.h>


// The studio driven as a person drives it, for the scenarios of the whole program.
namespace studioscenario {

using test::AppScenario;
using test::waitUntil;


inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList takesOnDisk()
{
    return QDir(RingSystemKit::cachePathWithDirectory_File(RingSystemKit::kTmpRecordFolder, QString()))
        .entryList({QStringLiteral("RingRecord*.caf")}, QDir::Files, QDir::Name);
}

// The files of the work folder itself (its temporary folder left out).
inline QStringList workFiles()
{
    return QDir(RingSystemKit::cachePathWithDirectory_File(QString(), QString())).entryList(QDir::Files, QDir::Name);
}

// Every file filed under the record folder for a record identifier.
inline QStringList filedFiles(const QString& recordID)
{
    return QDir(Global::getDocumentFile() + QStringLiteral("/Record/") + recordID).entryList(QDir::Files, QDir::Name);
}

inline bool inDiyList(const TrackInfoPtr& work)
{
    for (const TrackInfoPtr& t : LocalRecordManager::getDIYList())
        if (t->trkRecordID == work->trkRecordID && t->trkName == work->trkName)
            return true;
    return false;
}

// The DIY store on disk, as a file, and the record identifiers it lists.
inline QString diyStoreFile()
{
    return Global::getLocalFolder() + u'/' + LocalRecordManager::kDiyFile;
}

inline QStringList storedDiyRecords()
{
    QStringList ids;
    const QVariantList list = plat::PropertyList::readFile(diyStoreFile()).toMap().value(QStringLiteral("list")).toList();
    for (const QVariant& item : list)
        ids << item.toMap().value(QStringLiteral("trkRecordID")).toString();
    return ids;
}

inline InputAlertView* shownInputAlert()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = qobject_cast<InputAlertView*>(w); alert && alert->isVisible())
            return alert;
    return nullptr;
}

// The upload's progress dialog on screen, or none.
inline UploadAlertView* shownUploadDialog()
{
    for (VJDialog* d : VJDialog::dialogStack())
        if (auto* dialog = qobject_cast<UploadAlertView*>(d);
            dialog && dialog->isVisible() && dialog->lbltitle && dialog->lbltitle->text() == QStringLiteral("正在上传DIY铃声"))
            return dialog;
    return nullptr;
}

// The addresses the program has handed to the outside so far.
inline QStringList openedAddresses()
{
    QStringList urls;
    for (const QVariant& record : AppScenario::outsideRecords(QStringLiteral("openUrl")))
        urls << record.toMap().value(QStringLiteral("url")).toString();
    return urls;
}

// The arguments the server logged for the last request to that target.
inline QMap<QString, QString> loggedArguments(const QStringList& log, const QString& target)
{
    QMap<QString, QString> arguments;
    for (const QString& line : log) {
        const QStringList columns = line.split(u'\t');
        if (columns.size() < 4 || columns.at(2) != target)
            continue;
        arguments.clear();
        for (const QString& pair : columns.at(3).split(u'&', Qt::SkipEmptyParts)) {
            const int eq = pair.indexOf(u'=');
            arguments.insert(QUrl::fromPercentEncoding(pair.left(eq).toLatin1()),
                             QUrl::fromPercentEncoding(pair.mid(eq + 1).toLatin1()));
        }
    }
    return arguments;
}

// Holds the converter's thread at the first progress of one pass, so that a
// finger can tap cancel while that pass is surely running.
class PassGate : public ZetEvent
{
public:
    explicit PassGate(quint32 format) : m_format(format) { zetWatchEvent(); }
    ~PassGate() override { open(); }

    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override
    {
        static const ZetEventTable table{{AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS,
                                          ZetEcbParam::initWithSEL_Range(&PassGate::onProgress, 1)}};
        return table;
    }
    void onProgress(const plat::Notification& note)
    {
        const auto* converter = static_cast<const AudioConverter*>(note.sender);
        if (converter->outputFormat() != m_format || m_held.exchange(true))
            return;
        // Bounded, so that a test that fails before opening cannot hang the thread.
        m_open.tryAcquire(1, 60000);
    }
    bool held() const { return m_held; }
    void open() { m_open.release(); }

private:
    quint32 m_format;
    std::atomic<bool> m_held{false};
    QSemaphore m_open;
};

class StudioScenario : public test::ScenarioFixture
{
protected:
    // The whole program, signed in, recording from a loud 440 Hz feed.
    void start(bool verified)
    {
        const QString feed = feeds.filePath(QStringLiteral("voice.wav"));
        studiotest::writeWav(feed, studiotest::stereo(44100 * 60, [](qint64 i) {
                                 return int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100)));
                             }));
        app.setProfileValue(QStringLiteral("recorderFeed"), feed);
        if (verified)
            app.setVerifiedUser();
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    PageRingDIY* studio() { return qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController()); }

    // A finger on the view's middle touches it (or something inside it).
    static bool underFinger(QWidget* view)
    {
        QWidget* window = view->window();
        QWidget* touched = window->childAt(view->mapTo(window, view->rect().center()));
        return touched && (touched == view || view->isAncestorOf(touched));
    }

    // The background picker's row pressed and its menu's "选择"; the track chosen.
    TrackInfoPtr pickServerBackground(PageRingDIY* s, int row)
    {
        app.tap(s->btnSelMusic);
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        SelMusicViewController* picker = s->musicPicker();
        EXPECT_TRUE(waitUntil([&] { return picker->_listData.size() > row; }, 20000))
            << app.commands().join(u' ').toStdString();
        if (picker->_listData.size() <= row)
            return nullptr;
        EXPECT_EQ(picker->trackAt(0)->trkID, PageRingDIY::kNoBackgroundID) << "无背景音 comes first";
        test::renderToPng(app.window(), QStringLiteral("studio-background-picker"));
        const TrackInfoPtr chosen = picker->trackAt(row);
        if (row == 0)
            app.tapRow(picker->baseTableView, 0);
        else
            pressMenu(picker, row, QStringLiteral("选择"));
        return chosen;
    }

    // Waits until the studio holds the background loaded in phase 0 (a
    // catalogue ring is made by the server on its first download: slow on a
    // busy machine).
    bool backgroundLoaded(PageRingDIY* s, qint64 trkID)
    {
        return waitUntil(
            [&] {
                return s->_trk && s->_trk->trkID == trkID && s->viewImport->isHidden() && s->player()->hasItem()
                       && s->currentPhase == PageRingDIY::PhaseInitial;
            },
            150000);
    }

    // Two takes: from the start for firstMs, a pause of gapMs, then secondMs.
    void recordTwoTakes(PageRingDIY* s, int firstMs, int gapMs, int secondMs)
    {
        app.tap(s->btnBottomLeft);
        EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecording);
        app.advance(100);
        EXPECT_TRUE(s->isRecording());
        app.advance(firstMs);
        test::renderToPng(app.window(), QStringLiteral("studio-recording"));
        app.tap(s->btnRecord);
        EXPECT_FALSE(s->isRecording());
        EXPECT_EQ(s->recordTracks.size(), 1);
        app.advance(gapMs);
        app.tap(s->btnRecord);
        app.advance(100);
        EXPECT_TRUE(s->isRecording());
        app.advance(secondMs);
        app.tap(s->btnStop);
        EXPECT_EQ(s->recordTracks.size(), 2);
        EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);
    }

    // Finish: the conversion runs behind its dialog until the work is filed.
    bool finishAndConvert(PageRingDIY* s)
    {
        app.tap(s->btnBottomRight);
        app.advance(100);
        app.advance(100);
        EXPECT_TRUE(s->compressAlert());
        test::renderToPng(app.window(), QStringLiteral("studio-conversion-dialog"));
        return waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000);
    }

    // 选择背景音 → 本地音乐 → the phone's first song: its 40-second cutter on top.
    void openCutter(PageRingDIY* s, IPodMusicViewController** library)
    {
        app.tap(s->btnSelMusic);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        app.tap(s->musicPicker()->btnIPod);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("IPodMusicViewController")));
        *library = qobject_cast<IPodMusicViewController*>(app.topPage());
        ASSERT_FALSE((*library)->mediaItems.isEmpty());
        pressMenu(*library, 0, QStringLiteral("选择"));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CutMusicViewController")));
    }

    // The first visit shows the help; a tap closes it.
    void closeHelp(PageRingDIY* s)
    {
        if (s->viewHelp->isVisible())
            app.tap(s->viewHelp);
        EXPECT_FALSE(s->viewHelp->isVisible());
    }

    // The DIY tab, its help closed.
    PageRingDIY* openDiyTab()
    {
        app.tap(app.home()->btnDIY);
        PageRingDIY* s = studio();
        EXPECT_NE(s, nullptr);
        if (s)
            closeHelp(s);
        return s;
    }

    // One take from the start of the background, stopped by the stop button.
    void recordOneTake(PageRingDIY* s, int ms)
    {
        app.tap(s->btnBottomLeft);
        app.advance(100);
        EXPECT_TRUE(s->isRecording());
        app.advance(ms);
        app.tap(s->btnStop);
        EXPECT_EQ(s->recordTracks.size(), 1);
    }

    // 设为默认彩铃 on the sheet that follows the filed work, confirmed.
    void setAsDefaultFromSheet()
    {
        ASSERT_TRUE(steps::tapSheetEntry(QStringLiteral("设为默认彩铃")));
        NormAlertView* confirm = steps::topAlert();
        ASSERT_TRUE(confirm && confirm->tag() == 100503);
        app.tap(confirm->btnDetermine);
    }

    // The work's upload registered; whether it was told uploaded, or an
    // alert came instead. Its success is told a moment after, on the program clock.
    bool workUploaded(PageRingDIY* s)
    {
        if (!app.waitForCommand(QStringLiteral("upload_userring"), 1, 30000))
            return false;
        EXPECT_TRUE(waitUntil(
            [&] {
                app.advance(CRBTUpload::kSuccessEventDelayMs);
                return s->isUploaded || steps::topAlert();
            },
            30000));
        return s->isUploaded;
    }

    // The text of the alert on top, if any.
    static std::string topAlertText()
    {
        return steps::topAlert() ? steps::topAlert()->lblMsg->text().toStdString() : std::string();
    }

    // A replace page's row chosen and its 确认更换: the question that asks
    // before the row's tone is given up.
    NormAlertView* askToReplaceRow(CRBTReplaceController* page, int row)
    {
        app.tapRow(page->baseTableView, row, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(page->baseTableView->cellForRowAtIndexPath({0, row}));
        EXPECT_TRUE(cell && !cell->viewFuncFriend->isHidden());
        if (!cell)
            return nullptr;
        app.tap(cell->btnConfirmChange);
        NormAlertView* confirm = steps::topAlert();
        EXPECT_TRUE(confirm && confirm->tag() == CRBTReplaceController::kTagConfirm);
        return confirm && confirm->tag() == CRBTReplaceController::kTagConfirm ? confirm : nullptr;
    }

    // A replace page's row chosen, its tone given up once confirmed.
    void replaceRow(CRBTReplaceController* page, int row)
    {
        NormAlertView* confirm = askToReplaceRow(page, row);
        ASSERT_NE(confirm, nullptr);
        app.tap(confirm->btnDetermine);
    }

    // Finish pressed; the sheet that follows the filed work.
    TrackInfoPtr convertedWork(PageRingDIY* s)
    {
        EXPECT_TRUE(finishAndConvert(s));
        EXPECT_TRUE(s->_curSelTrk);
        return s->_curSelTrk;
    }

    // From a call-tone ring list: its first tone's menu "DIY铃声制作"; the
    // studio pushed with the tone as background, its help closed.
    PageRingDIY* openCallToneListStudio(TrackInfoPtr* background)
    {
        RingListController* list = openRingList(CallTone);
        if (!list)
            return nullptr;
        const int row = firstToneRow(list);
        *background = list->trackAt(row);
        pressMenu(list, row, QStringLiteral("DIY铃声制作"));
        // The tone downloads, then the studio opens.
        EXPECT_TRUE(actedAfterDownload(list, *background));
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        PageRingDIY* s = studio();
        if (!s || app.topPage() != s)
            return nullptr;
        EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::ListMode);
        closeHelp(s);
        EXPECT_TRUE(backgroundLoaded(s, (*background)->trkID));
        return s;
    }

    // From a call-tone ring list: its first tone's menu "DIY铃声制作", the
    // tone as background, two takes, the work converted and filed.
    TrackInfoPtr callToneWorkFromRingList()
    {
        start(false);
        TrackInfoPtr background;
        PageRingDIY* s = openCallToneListStudio(&background);
        if (!s)
            return nullptr;
        recordTwoTakes(s, 2000, 500, 1500);
        const double length = s->player()->duration().seconds();
        const TrackInfoPtr work = convertedWork(s);
        if (!work)
            return nullptr;
        EXPECT_TRUE(work->targetFilePath.endsWith(QStringLiteral(".m4r")));
        EXPECT_TRUE(work->trkName.startsWith(QStringLiteral("DIY-") + background->trkName));
        // AAC-LC in an MPEG-4 file, 44.1 kHz stereo at about 96 kb/s, as long as the mix.
        const auto probe = studiotest::ffprobe(work->targetFilePath);
        EXPECT_EQ(probe.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
        EXPECT_EQ(probe.value(QStringLiteral("profile")), QStringLiteral("LC"));
        EXPECT_EQ(probe.value(QStringLiteral("sample_rate")), QStringLiteral("44100"));
        EXPECT_EQ(probe.value(QStringLiteral("channels")), QStringLiteral("2"));
        EXPECT_NEAR(probe.value(QStringLiteral("bit_rate")).toDouble(), 96000, 12000);
        EXPECT_TRUE(probe.value(QStringLiteral("format_name")).contains(QStringLiteral("mp4")));
        EXPECT_NEAR(probe.value(QStringLiteral("format.duration"), probe.value(QStringLiteral("duration"))).toDouble(),
                    length, 0.1);
        // A call tone is listed at once; the takes go once it is filed.
        EXPECT_TRUE(inDiyList(work));
        EXPECT_TRUE(takesOnDisk().isEmpty());
        EXPECT_EQ(steps::sheetEntries(),
                  (QStringList{QStringLiteral("设为电话铃声"), QStringLiteral("联系人铃声"), QStringLiteral("取消")}));
        return work;
    }

    // The rows of the drafts tab of the ring-back tone manager.
    QList<TrackInfoPtr> drafts()
    {
        app.hub()->gotoColorRingMgrView();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
        auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
        if (!manager)
            return {};
        app.tap(manager->btnLocalMgr);
        // The drafts are read once the carrier's list the page asked for is in.
        EXPECT_TRUE(test::waitUntil([&] {
            app.advance(100);
            return !CRBTManager::instance()->isColorRingListDirty();
        }, 30000));
        return rows(manager->localCtrl);
    }

    // The rows of the local library's recordings tab.
    QList<TrackInfoPtr> recordings()
    {
        app.hub()->gotoLocalHomeView();
        EXPECT_TRUE(app.waitForTopPage(QStringLiteral("LocalLibHomeController")));
        auto* local = qobject_cast<LocalLibHomeController*>(app.topPage());
        if (!local)
            return {};
        app.tap(local->btnReclist);
        return rows(local->_localReclist);
    }

    static QList<TrackInfoPtr> rows(PageBase* page)
    {
        QList<TrackInfoPtr> tracks;
        for (const QVariant& v : page->_listData)
            if (const TrackInfoPtr t = v.value<TrackInfoPtr>(); t && !t->isMenu)
                tracks << t;
        return tracks;
    }

    static bool holds(const QList<TrackInfoPtr>& list, const TrackInfoPtr& work)
    {
        for (const TrackInfoPtr& t : list)
            if (t->trkRecordID == work->trkRecordID)
                return true;
        return false;
    }

    // The activities tab's first activity, its works listed and settled.
    ActivityDetailController* openFirstActivity()
    {
        app.tap(app.home()->btnActivity);
        auto* activities = app.home()->findChild<ActivityHomeController*>();
        EXPECT_NE(activities, nullptr);
        if (!activities
            || !waitUntil([&] { return !activities->_listData.isEmpty() && !activities->_cmdGetActList; }, 20000))
            return nullptr;
        app.tapRow(activities->baseTableView, 0);
        if (!app.waitForTopPage(QStringLiteral("ActivityDetailController")))
            return nullptr;
        auto* detail = qobject_cast<ActivityDetailController*>(app.topPage());
        EXPECT_TRUE(waitUntil([&] { return !detail->_listData.isEmpty(); }, 20000));
        app.advance(1000);
        EXPECT_TRUE(waitUntil([] { return !PageBase::lockOverlay() || !PageBase::lockOverlay()->isVisible(); }));
        return detail;
    }

    // Joins the activity from its page: its studio, ready to record.
    PageRingDIY* joinActivity(ActivityDetailController* detail)
    {
        app.tap(detail->btnJoin);
        if (!app.waitForTopPage(QStringLiteral("PageRingDIY")))
            return nullptr;
        PageRingDIY* s = studio();
        closeHelp(s);
        return backgroundLoaded(s, PageRingDIY::kNoBackgroundID) ? s : nullptr;
    }

    // A link to the studio with the server's tone 1000 as background: the
    // studio pushed, the tone loaded, the help closed.
    PageRingDIY* openLinkStudio(const QString& link, const QString& sourceApp = QString())
    {
        if (!app.delegate()->application_openURL_sourceApplication_annotation(link, sourceApp)
            || !app.waitForTopPage(QStringLiteral("PageRingDIY")))
            return nullptr;
        PageRingDIY* s = studio();
        if (!backgroundLoaded(s, 1000))
            return nullptr;
        closeHelp(s);
        return s;
    }

    // Joins the activity from its page, records a take and names the work;
    // the studio once the work is converted and its upload is asked for.
    PageRingDIY* makeActivityWork(ActivityDetailController* detail, const QString& name)
    {
        PageRingDIY* s = joinActivity(detail);
        if (!s)
            return nullptr;
        recordOneTake(s, 1500);
        app.tap(s->btnBottomRight);
        app.advance(100);
        InputAlertView* naming = shownInputAlert();
        if (!naming)
            return nullptr;
        naming->txtField()->setText(name);
        app.tap(naming->btnDetermine);
        app.advance(100);
        app.advance(100);
        if (!waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000))
            return nullptr;
        return s;
    }

    QTemporaryDir feeds;
};

class StudioLink : public StudioScenario
{
protected:
    static inline const QString kLink = QStringLiteral("gtdiy://x?action=diy&name=Link2&code=1000&backurl=x");

    // The save question answered; then the link's studio is pushed with its track.
    void answerAndFollow(PageRingDIY* s, InputAlertView* save, bool yes)
    {
        app.tap(yes ? save->btnDetermine : save->btnCancel);
        EXPECT_EQ(shownInputAlert(), nullptr);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        ASSERT_TRUE(backgroundLoaded(s, 1000)) << s->lblImport->text().toStdString();
        EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2"));
        EXPECT_TRUE(s->canLeave()) << "the link's studio holds no work";
    }
};

// The signed-in user's DIY places at the carrier, filled and read as the carrier keeps them.
class StudioFullLibrary : public StudioLink
{
protected:
    // The waits for the replacement move the program clock in 100 ms steps
    // while each request takes real time: no request may time out meanwhile.
    void SetUp() override { CMDHelper::setIdleTimeoutMs(24 * 3600 * 1000); }
    void TearDown() override
    {
        StudioScenario::TearDown();
        CMDHelper::setIdleTimeoutMs(savedIdleTimeoutMs);
    }

    // The draft at the row of 草稿箱 set as the default tone from its strip:
    // the replace page of the full library comes and its third row is
    // replaced by it; the notify page follows. The replaced tone's identifier.
    void setDraftInPlaceOfThirdRow(ColorRingLocalMgrController* local, int row, qint64* chosen)
    {
        app.tapRow(local->baseTableView, row, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(local->baseTableView->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(settled([&] { return cell->btnChangeDefault->isVisible() && underFinger(cell->btnChangeDefault); }));
        app.tap(cell->btnChangeDefault);
        ASSERT_TRUE(settled([] {
            NormAlertView* a = steps::topAlert();
            return a && a->tag() == SetAsActions::kTagDefault;
        }));
        app.tap(steps::topAlert()->btnDetermine);
        ASSERT_TRUE(settled([&] { return app.topPage()->metaObject()->className() == QByteArray("CRBTReplaceController"); }))
            << topAlertText();
        auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
        const TrackInfoPtr pick = page->trackAt(2);
        ASSERT_TRUE(pick);
        *chosen = pick->trkID;
        ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
        ASSERT_TRUE(settled([&] { return app.topPage()->metaObject()->className() == QByteArray("NotificationViewController"); }))
            << topAlertText();
    }

    // The signed-in user's DIY places filled with works uploaded earlier;
    // their identifiers. The program has fetched the full library.
    QList<qint64> fillDiyLibrary(int count)
    {
        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        const QString take = feeds.filePath(QStringLiteral("earlier.wav"));
        EXPECT_TRUE(studiotest::writeWav(take, studiotest::stereo(44100 * 2, [](qint64 i) {
                                             return int16_t(std::lround(8000 * std::sin(2 * M_PI * 330.0 * double(i) / 44100)));
                                         })));
        QList<qint64> ids;
        for (int i = 0; i < count; ++i) {
            const QJsonObject address = data(carrier.command(QStringLiteral("get_uploadurl"),
                                                             {{QStringLiteral("filename"), QStringLiteral("earlier.wav")}}));
            const QString url = carrier.post(address.value(QStringLiteral("url")).toString(),
                                             test::ServerClient::multipart(address.value(QStringLiteral("policy")).toString().toLatin1(),
                                                                           address.value(QStringLiteral("signature")).toString().toLatin1(),
                                                                           QStringLiteral("earlier.wav"), readAll(take)),
                                             "multipart/form-data; boundary=ChimLortingUploadBoundary")
                                    .json().value(QStringLiteral("url")).toString();
            ids << data(carrier.command(QStringLiteral("upload_userring"),
                                        {{QStringLiteral("url"), url},
                                         {QStringLiteral("backring"), QString::number(PageRingDIY::kNoBackgroundID)},
                                         {QStringLiteral("title"), QStringLiteral("早先的作品%1").arg(i + 1)},
                                         {QStringLiteral("usetype"), QStringLiteral("1")},
                                         {QStringLiteral("playtime"), QStringLiteral("2")}}))
                       .value(QStringLiteral("userringid")).toInteger();
        }
        CRBTManager::instance()->doGetColorRingList(1);
        EXPECT_TRUE(waitUntil([&] { return CRBTManager::instance()->diyColorRingList().size() == count; }, 20000));
        EXPECT_TRUE(app.waitForNoLoading());
        return ids;
    }

    // A work of one take filed in the DIY tab, and the warning that setting
    // it replaces a tone of the full library (its tag and text) acknowledged;
    // the studio.
    PageRingDIY* workPastFullLibraryWarning(int tag, const QString& text)
    {
        PageRingDIY* s = openDiyTab();
        if (!s)
            return nullptr;
        recordOneTake(s, 1500);
        if (!finishAndConvert(s) || !s->_curSelTrk)
            return nullptr;
        // The warning comes a moment after the work is filed.
        if (!waitUntil([] { return steps::topAlert(); }))
            return nullptr;
        NormAlertView* warning = steps::topAlert();
        EXPECT_EQ(warning->tag(), tag);
        EXPECT_TRUE(test::alertSays(text));
        if (warning->tag() != tag)
            return nullptr;
        app.tap(warning->btnOnly);
        return s;
    }

    // The user's works waiting aside, as the carrier's database holds them.
    int asideAtServer()
    {
        const auto db = plat::SqlDatabase::open(app.server().dataDir() + QStringLiteral("/catalogue.sqlite"));
        QList<QVariantMap> rows;
        EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT COUNT(*) AS n FROM carrier_aside"), {}, &rows) && rows.size() == 1);
        return int(rows.value(0).value(QStringLiteral("n")).toLongLong());
    }

    // The callers of the server's row of a registration, in the library or
    // waiting aside ("" for none, "0" for every caller); none once the server
    // no longer holds it.
    std::optional<QString> registrationCallers(qint64 ringid)
    {
        const auto db = plat::SqlDatabase::open(app.server().dataDir() + QStringLiteral("/catalogue.sqlite"));
        QList<QVariantMap> rows;
        const QString sql = QStringLiteral("SELECT COALESCE(caller, '') AS caller FROM user_crbt WHERE ringid = ?");
        EXPECT_TRUE(db && db->exec(sql, {ringid}, &rows));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().value(QStringLiteral("caller")).toString();
    }

    // The DIY tones as the server holds them: identifier and callers.
    QMap<qint64, QString> serverDiyTones()
    {
        QMap<qint64, QString> tones;
        for (const QJsonValue& row : data(carrier.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
                                         .value(QStringLiteral("list")).toArray())
            if (row.toObject().value(QStringLiteral("isdiy")).toInt() == 1)
                tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(),
                             row.toObject().value(QStringLiteral("caller")).toString());
        return tones;
    }

    static QList<qint64> idsOf(const QList<TrackInfoPtr>& tones)
    {
        QList<qint64> ids;
        for (const TrackInfoPtr& t : tones)
            ids << t->trkID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static QJsonObject data(const test::ServerClient::Reply& reply)
    {
        return reply.json().value(QStringLiteral("data")).toObject();
    }

    bool settled(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            app.advance(100);
            return done();
        }, 30000);
    }

    test::ServerClient carrier{app.server()};
    const int savedIdleTimeoutMs = CMDHelper::idleTimeoutMs();
};

} // namespace studioscenario
