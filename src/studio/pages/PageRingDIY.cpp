/*
 * Runs the ringtone studio: it plays a background while takes are recorded, mixes them, converts
 * the mix and has the result set, uploaded or saved. A bind call picks mode and background,
 * enterPhase moves between waiting, playing, recording, done and playback, and monitorTick notices
 * when the player reaches its end. Finishing makes a work in _curSelTrk and converts it in two
 * passes, with an MP3 step for an activity. Dialogs and uploads answer later, so follow-up steps
 * are stored, tied to their work. Leaving goes through endWorkThen.
 */
#include "studio/pages/PageRingDIY.h"

#include "catalogue/MarketingManager.h"
#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/FileDateUtil.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/RecordValue.h"
#include "core/setUtil.h"
#include "core/UserInfo.h"
#include "core/UserSPInfo.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTSetting.h"
#include "crbt/CRBTUpload.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "crbt/UploadWithdrawal.h"
#include "platform/audio/AudioProbe.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/NotificationCenter.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/UserDefaults.h"
#include "playback/DownList.h"
#include "playback/DownUtil.h"
#include "playback/PlayUtil.h"
#include "ringtones/RingtoneSet.h"
#include "ringtones/RingtonesManager.h"
#include "shell/IPush.h"
#include "shell/IRootPage.h"
#include "shell/NormAlertView.h"
#include "shell/ZETActionSheet.h"
#include "studio/pages/SelMusicViewController.h"
#include "studio/pages/UIMaskView.h"
#include "studio/RingMp3Encoder.h"
#include "studio/RingSystemData.h"
#include "studio/RingSystemKit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>
#include <utility>

using plat::Button;
using plat::ImageView;
using plat::Label;
using plat::MediaTime;
using plat::View;

namespace {

const QString kCategoryPlayAndRecord = QStringLiteral("AVAudioSessionCategoryPlayAndRecord");
const QString kCategoryPlayback = QStringLiteral("AVAudioSessionCategoryPlayback");
const QString kCategoryAudioProcessing = QStringLiteral("AVAudioSessionCategoryAudioProcessing");
const QString kCrbt = QStringLiteral("彩铃");
const QString kHelpFlagKey = QStringLiteral("c_flag");

// These tags tell normAlertView_clickedButtonWithTitle_tag which question was answered, so each
// needs its own value. Other tags go on to the base page.
constexpr int kTagCallRing = 100501;
constexpr int kTagMsgRing = 100502;
constexpr int kTagClRing = 100503;
constexpr int kTagRedo = 100505;
constexpr int kTagActivityUpload = 500001;
constexpr int kTagReturnToApp = 500002;
constexpr int kTagRestart = 100301;

// A picture on a button that is off is drawn this faint, as the buttons fade their own.
constexpr qreal kOffAlpha = 0.4;

// The program's setup category as the studio's kind of work: the background
// picker's own category is none, and the studio keeps the one it had.
int studioCategory(int own)
{
    // A studio working on kind 3 therefore still gets 3 after the picker has set its own category.
    const int category = Global::getCurrentSetupCategory();
    return category == SelMusicViewController::kSetupCategory ? own : category;
}

void setSession(const QString& category)
{
    PlayUtil::setAudioSessionCategory(category);
}

// Stands in for a background, so that _trk is set even when none is chosen. Later code recognises
// it by its id. Its ringType is not final: doFillRecordTrack puts the setup category in its place
// for kinds 1 to 3.
TrackInfoPtr noBackgroundTrack()
{
    auto trk = std::make_shared<TrackInfo>();
    trk->trkID = PageRingDIY::kNoBackgroundID;
    trk->trkName = PageRingDIY::kNoBackgroundName;
    trk->ringType = 3;
    return trk;
}

// Can be null, so callers test the result before using it.
IRootPage* hub()
{
    return IRootPage::_root();
}

// The address a launching application is returned to; empty for one not listed.
QString returnAddress(const QString& app, const QString& backUrl)
{
    // These addresses only bring the application forward. They carry no page, so backUrl plays no
    // part in them.
    static const QHash<QString, QString> fixed = {
        {QStringLiteral("com.tencent.mqq"), QStringLiteral("mqq://")},
        {QStringLiteral("com.tencent.xin"), QStringLiteral("weixin://")},
        {QStringLiteral("com.google.chrome.ios"), QStringLiteral("googlechrome://")},
        {QStringLiteral("com.sina.weibo"), QStringLiteral("sinaweibo://")},
        {QStringLiteral("com.tencent.WeiBo"), QStringLiteral("TencentWeibo://")},
        {QStringLiteral("com.ucweb.iphone"), QStringLiteral("ucbrowser://")},
        {QStringLiteral("com.tencent.mttlite"), QStringLiteral("mqqbrowser://")},
        {QStringLiteral("com.dolphin.browser.iphone.chinese"), QStringLiteral("dolphin://")},
        {QStringLiteral("com.ijinshan.ksmobilebrowser"), QStringLiteral("lb://")},
    };
    if (fixed.contains(app))
        return fixed.value(app);
    // For this browser the page's own address is enough, and it is returned unchanged.
    if (app == QStringLiteral("com.apple.mobilesafari"))
        return backUrl;
    if (app == QStringLiteral("com.qihoo.mobilebrowser.iphone"))
        return QStringLiteral("qihoo://%1").arg(backUrl);
    if (app == QStringLiteral("com.mx.MxBrowser-iPhone")) {
        QString rest = backUrl;
        for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")})
            if (rest.startsWith(scheme, Qt::CaseInsensitive))
                rest = rest.mid(scheme.size());
        return QStringLiteral("mxbrowser://%1").arg(rest);
    }
    return QString();
}

} // namespace

// Shared by all studio pages, not kept in each. The last binding decides the mode, so code that
// handles a work from before it must look at the work's own isActivity instead.
int PageRingDIY::s_mode = PageRingDIY::ListMode;
// True from the moment a take's start time is written to _recordTimeSpace until its end time
// follows, so that the end is written once.
bool PageRingDIY::s_hasAppend = false;

PageRingDIY::PageRingDIY(QObject* parent) : PageBase(parent)
{
    avplayer = new plat::MediaPlayer(this);
}

PageRingDIY::~PageRingDIY()
{
    // The page is taken out of the places that would still call it: the route listener, the
    // monitor, the download list and the greeting upload. The converter is stopped as well, since
    // it reports to this page from its own thread.
    plat::AudioSession::instance()->removeListener(routeListener);
    monitor.cancel();
    DownList::instance()->removeDelegateForMode(delegateName());
    if (greetingUpload)
        greetingUpload->cancelConnect();
    if (audioConverter)
        audioConverter->stopConvert();
}

// ---------------------------------------------------------------- views

void PageRingDIY::viewDidLoad()
{
    PageBase::viewDidLoad();
    buildViews();
    levelDisc->setHidden(true);
    zetWatchEvent();
    // The count runs for the whole process, so the first studio gets 定制铃声1. The page keeps this
    // name only until its first phase, where reset clears it; a work is named later, by
    // doFillRecordTrack or in the naming dialog.
    const quint32 n = RingSystemData::sharedSystemData()->increaseRingSerialNumber();
    _curRecordCustomName = QStringLiteral("定制铃声%1").arg(n);
    RingSystemData::sharedSystemData()->setTransitData_ForKey(*_curRecordCustomName,
                                                              RingSystemData::RING_TRANSIT_DATA_RING_NAME);
    refreshHeadsetStatus();
    // Reported on whatever thread the session fires on; handled on the page's.
    routeListener = plat::AudioSession::instance()->addRouteListener([this](const QString&, const QString&) {
        plat::MainThread::post(this, [this] {
            keepOnPlay();
            refreshHeadsetStatus();
        });
    });
    // The help opens by itself as long as the flag is missing. The flag is written right after,
    // whether or not the help has been closed, so this happens once.
    if (!plat::UserDefaults::contains(kHelpFlagKey)) {
        btnHelpClick();
        plat::UserDefaults::setValue(kHelpFlagKey, QStringLiteral("1"));
        plat::UserDefaults::synchronize();
    }
}

void PageRingDIY::buildViews()
{
    // Views cover one another in the order they are made, which is why the import notice and the
    // help come last. viewDidAppear later moves the control bar, the record-again button and the
    // volume panel, as their places depend on isFromBottom.
    View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    v->setFrame(QRectF(0, 0, 320, h));
    imgBackground = new ImageView(v, QRectF(0, 0, 320, h));
    imgBackground->setImageNamed(Global::isIPhone5() ? QStringLiteral("newdiy_bg-568h@2x.png")
                                                     : QStringLiteral("newdiy_bg.png"));

    viewTop = new View(v, QRectF(0, 0, 320, 50));
    auto* topBg = new ImageView(viewTop, QRectF(0, 0, 320, 50));
    topBg->setImageNamed(QStringLiteral("top_bg.png"));
    lblTopTitle = new Label(viewTop, QRectF(60, 10, 200, 30));
    lblTopTitle->setFont(plat::Fonts::bold(17));
    lblTopTitle->setTextColor(Qt::white);
    lblTopTitle->setAlignment(Qt::AlignCenter);
    btnBack = new Button(viewTop, QRectF(6, 9, 50, 32));
    btnBack->setBackgroundImage(QStringLiteral("btn_back.png"));
    btnBack->addTarget(plat::Action::of(this, &PageRingDIY::popBackStudio));
    btnHelp = new Button(viewTop, QRectF(270, 9, 40, 32));
    btnHelp->setImage(QStringLiteral("newdiy_icon_help.png"));
    btnHelp->addTarget(plat::Action::of(this, &PageRingDIY::btnHelpClick));

    // The background: its button, the advertisement's picture and the headset line.
    btnSelMusic = new Button(v, QRectF(20, 64, 280, 40));
    btnSelMusic->setBackgroundImage(QStringLiteral("newdiy_bgmusic_bar.png"));
    btnSelMusic->setBackgroundCaps(12, 12);
    btnSelMusic->setFont(plat::Fonts::system(15));
    btnSelMusic->setTitleColor(QColor(0x32, 0x32, 0x32));
    btnSelMusic->setTitleColor(QColor(0x99, 0x99, 0x99), Button::Disabled);
    btnSelMusic->addTarget(plat::Action::of(this, &PageRingDIY::onBtnSelMusicClick));
    // The arrow at the bar's right end says the bar opens the choice.
    imgSelMusicEnter = new ImageView(btnSelMusic, QRectF(250, 10, 20, 20));
    imgSelMusicEnter->setImageNamed(QStringLiteral("newdiy_icon_enter.png"));
    imgSelMusicEnter->setUserInteractionEnabled(false);
    imgSelMusicEnter->setHidden(true);
    imgDiy = new ImageView(v, QRectF(20, 106, 280, 60));
    imgDiy->setHidden(true);
    imgHeadset = new ImageView(v, QRectF(20, 128, 18, 18));
    lblHeadset = new Label(v, QRectF(20, 128, 280, 18));
    lblHeadset->setFont(plat::Fonts::system(12));
    lblHeadset->setTextColor(QColor(0x66, 0x66, 0x66));
    lblHeadset->setAlignment(Qt::AlignCenter);

    // The microphone with the level disc behind it.
    levelDisc = new UIMaskView(v, QRectF(100, 136, 120, 120));
    // The call to speak goes once a take is done; the microphone stays.
    speekImageView = new ImageView(v, QRectF(90, 161, 140, 70));
    speekImageView->setImageNamed(QStringLiteral("newdiy_speak_waves.png"));
    speekImageView->setUserInteractionEnabled(false);
    // A touch on the microphone starts a take, or ends the running one.
    btnRecord = new Button(v, QRectF(125, 161, 70, 70));
    btnRecord->setImage(QStringLiteral("newdiy_icon_speak.png"));
    btnRecord->addTarget(plat::Action::of(this, &PageRingDIY::btnRecord_TouchDown));

    // Time and progress.
    lblElapsed = new Label(v, QRectF(20, 262, 60, 18));
    lblRemaining = new Label(v, QRectF(240, 262, 60, 18));
    for (Label* l : {lblElapsed, lblRemaining}) {
        l->setFont(plat::Fonts::system(12));
        l->setTextColor(QColor(0x32, 0x32, 0x32));
    }
    lblRemaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgProgressBack = new ImageView(v, QRectF(20, 284, 280, 6));
    imgProgressBack->setImageNamed(QStringLiteral("newdiy_progress_bg.png"));
    imgProgress = new ImageView(v, QRectF(20, 284, 0, 6));
    imgProgress->setImageNamed(QStringLiteral("newdiy_progress.png"));

    btnRecordRedo = new Button(v, QRectF(110, h - 50, 100, 28));
    btnRecordRedo->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnRecordRedo->setBackgroundCaps(8, 8);
    btnRecordRedo->setTitle(QStringLiteral("重新录制"));
    btnRecordRedo->setTitleColor(Qt::white);
    btnRecordRedo->setFont(plat::Fonts::system(14));
    btnRecordRedo->addTarget(plat::Action::of(this, &PageRingDIY::btnRecordRedo_Click));
    btnRecordRedo->setHidden(true);

    // The control bar: record (or stop, or play back), finish, volume.
    viewControl = new View(v, QRectF(0, h - 80 - 50, 320, 80));
    btnVolume = new Button(viewControl, QRectF(30, 18, 44, 44));
    btnVolume->setImage(QStringLiteral("newdiy_icon_volume.png"));
    btnVolume->addTarget(plat::Action::of(this, &PageRingDIY::btnVolumeClick));
    auto roundButton = [this](const QString& picture, const QString& title) {
        auto* b = new Button(viewControl, QRectF(120, 0, 80, 80));
        b->setImage(picture);
        b->setTitle(title);
        b->setFont(plat::Fonts::system(11));
        // Under the picture, on the page's light background: the ring's blue.
        b->setTitleColor(QColor(0x00, 0x49, 0x6e));
        b->setTitleInsets(QMarginsF(0, 58, 0, 4));
        return b;
    };
    // Record, stop and playback share one place and one handler. enterPhase shows one of the three
    // at a time, and the handler goes by currentPhase, not by the button that was touched.
    btnBottomLeft = roundButton(QStringLiteral("newdiy_btn_record.png"), QStringLiteral("录音"));
    btnBottomLeft->addTarget(plat::Action::of(this, &PageRingDIY::btnBottomLeft_Click));
    btnStop = roundButton(QStringLiteral("newdiy_btn_stop.png"), QStringLiteral("停止"));
    btnStop->addTarget(plat::Action::of(this, &PageRingDIY::btnBottomLeft_Click));
    btnStop->setHidden(true);
    btnPlayback = roundButton(QStringLiteral("newdiy_btn_play.png"), QStringLiteral("试听"));
    btnPlayback->addTarget(plat::Action::of(this, &PageRingDIY::btnBottomLeft_Click));
    btnPlayback->setHidden(true);
    btnBottomRight = new Button(viewControl, QRectF(236, 18, 64, 44));
    btnBottomRight->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnBottomRight->setBackgroundCaps(8, 8);
    btnBottomRight->setTitle(QStringLiteral("完成"));
    btnBottomRight->setTitleColor(Qt::white);
    btnBottomRight->setFont(plat::Fonts::bold(15));
    btnBottomRight->addTarget(plat::Action::of(this, &PageRingDIY::btnBottomRight_Click));
    btnBottomRight->setHidden(true);

    viewVolume = new View(v, QRectF(20, h - 196, 280, 62));
    viewVolume->setBackgroundColor(QColor(0, 0, 0, 150));
    viewVolume->setCornerRadius(6);
    lblVolume = new Label(viewVolume, QRectF(12, 6, 256, 20));
    lblVolume->setFont(plat::Fonts::system(13));
    lblVolume->setTextColor(Qt::white);
    sliderVolume = new plat::Slider(viewVolume, QRectF(12, 28, 256, 30));
    sliderVolume->setMinimumTrackImage(QStringLiteral("record_bgmusic_vol_100_cr.png"));
    sliderVolume->setMaximumTrackImage(QStringLiteral("record_bgmusic_vol_100.png"));
    sliderVolume->setThumbImage(QStringLiteral("record_bgmusic_vol_btn_big.png"));
    sliderVolume->setThumbImage(QStringLiteral("record_bgmusic_vol_btn_big_cl.png"), true);
    sliderVolume->setMinimumValue(0);
    sliderVolume->setMaximumValue(1);
    sliderVolume->setContinuous(true);
    connect(sliderVolume, &plat::Slider::valueChanged, this, &PageRingDIY::volumeValueUpdate);
    connect(sliderVolume, &plat::Slider::touchDown, this, &PageRingDIY::volumeSliderDown);
    connect(sliderVolume, &plat::Slider::touchUp, this, &PageRingDIY::volumeSliderUp);
    // The label and the mix volume are brought in line by a direct call, so they do not depend on
    // a signal from setValue.
    sliderVolume->setValue(backVolume);
    volumeValueUpdate();
    viewVolume->setHidden(true);

    // The import notice over everything while a background downloads.
    viewImport = new View(v, QRectF(0, 0, 320, h));
    viewImport->setBackgroundColor(QColor(0, 0, 0, 120));
    lblImport = new Label(viewImport, QRectF(0, h / 2 - 15, 320, 30));
    lblImport->setFont(plat::Fonts::bold(16));
    lblImport->setTextColor(Qt::white);
    lblImport->setAlignment(Qt::AlignCenter);
    viewImport->setHidden(true);

    // The picture is drawn for the tab's layout. Below the top of the tab's
    // controls it is a part of its own, moved down with the controls
    // elsewhere; the band that opens above it carries the finish callout's
    // arrow on, which runs straight down at x 254 there.
    viewHelp = new View(v, QRectF(0, 0, 320, h));
    const QString helpPicture =
        Global::isIPhone5() ? QStringLiteral("newdiy_help-568h@2x.png") : QStringLiteral("newdiy_help.png");
    // The same picture is shown twice and cut at this height. The foot moves its copy up by
    // footTop, so that both parts meet without a step while the gap between them has height 0.
    const qreal footTop = helpFootTop();
    auto* helpHead = new View(viewHelp, QRectF(0, 0, 320, footTop));
    (new ImageView(helpHead, QRectF(0, 0, 320, h)))->setImageNamed(helpPicture);
    viewHelpGap = new View(viewHelp, QRectF(0, footTop, 320, 0));
    viewHelpGap->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.72)));
    (new View(viewHelpGap, QRectF(253, 0, 2, h)))->setBackgroundColor(Qt::white);
    viewHelpFoot = new View(viewHelp, QRectF(0, footTop, 320, h - footTop));
    (new ImageView(viewHelpFoot, QRectF(0, -footTop, 320, h)))->setImageNamed(helpPicture);
    auto* closeHelp = new Button(viewHelp, QRectF(0, 0, 320, h));
    closeHelp->addTarget(plat::Action::of(this, &PageRingDIY::btnCloseHelpClick));
    viewHelp->setHidden(true);
}

void PageRingDIY::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("高级Diy设置"));
    // The studio was reached: the feature guide counts as seen.
    if (Global::hasShowNewFeatures()) {
        plat::UserDefaults::setValue(Global::kLastCurVersionKey, Global::version());
        plat::UserDefaults::synchronize();
    }
    // A page that appears again while its monitor is still running keeps that one.
    // viewDidDisappear cancels it.
    if (!monitor.isPending())
        monitor = plat::MainThread::callEvery(this, kMonitorMs, [this] { monitorTick(); });
    zetWatchEventObj(CRBTManager::instance());
    _curSetupCategory = studioCategory(_curSetupCategory);
    const qreal h = Global::maxContentScreenHeight();
    // On the DIY tab the foot bar takes the body's last points; record again
    // sits under the bar's middle button.
    viewControl->setFrame(QRectF(0, h - 80 - (isFromBottom ? 80 : 50), 320, 80));
    // The help's foot follows the controls down from where the tab has them.
    const qreal lower = viewControl->y() - (h - 80 - 80);
    // On the tab lower is 0. Elsewhere the bar leaves 50 points below it instead of 80, so lower
    // is 30: the gap opens by 30, and the foot moves down and loses as much height, so that the
    // help still ends at h.
    viewHelpGap->setFrame(QRectF(0, helpFootTop(), 320, lower));
    viewHelpFoot->setFrame(QRectF(0, helpFootTop() + lower, 320, h - helpFootTop() - lower));
    btnRecordRedo->setFrame(QRectF(110, viewControl->y() + 78, 100, 26));
    // The volume panel opens just above the bar that holds its button.
    viewVolume->setFrame(QRectF(20, viewControl->y() - 64, 280, 62));
}

void PageRingDIY::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    // Covered while a take records: the take is finished and kept.
    if (audioRecorder)
        stopEverything();
    monitor.cancel();
    _recordTimeSpace.clear();
    isFromShare = false;
    // Pairs with the watch in viewDidAppear: the manager's events reach this page only while it
    // shows. The upload registered under this name is cancelled along with it.
    zetNoWatchEventObj(CRBTManager::instance());
    CRBTManager::instance()->cancelWithName(CRBTManager::kOperUpload);
}

// ---------------------------------------------------------------- bindings

void PageRingDIY::bindData(const TrackInfoPtr& trk)
{
    Global::trackPageview(QStringLiteral("设置铃声/列表DIY页"));
    // Each binding sets the mode and _trk before it calls initBindData, which reads both to fill
    // the screen and choose the file.
    s_mode = ListMode;
    if (!trk) {
        _trk.reset();
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("出错! _trk不能为空 retun"), QString());
        return;
    }
    boundName(trk);
    _trk = trk;
    if (_trk->trkName.isNull())
        _trk->trkName = QStringLiteral("");
    initBindData();
}

void PageRingDIY::bindDataByMarketing(const std::optional<MarketingInfo>& info)
{
    Global::trackPageview(QStringLiteral("营销页/营销DIY页"));
    s_mode = MarketingMode;
    _divMarketInfo = info;
    _trk = noBackgroundTrack();
    initBindData();
}

void PageRingDIY::bindDataByCustomDiy()
{
    Global::trackPageview(QStringLiteral("单独DIY页"));
    s_mode = CustomMode;
    _trk = noBackgroundTrack();
    initBindData();
}

void PageRingDIY::bindDataByActivity(const ActivityInfoPtr& activity)
{
    Global::trackPageview(QStringLiteral("活动专区/活动详细/活动DIY页"));
    s_mode = ActivityMode;
    _activityInfo = activity;
    // The activity travels on this track: its id goes into partid and its status into
    // activityState, and doFillRecordTrack copies partid and activityType to the finished work.
    _trk = noBackgroundTrack();
    _trk->activityType = 1;
    if (activity) {
        _trk->partid = activity->actid;
        _trk->activityState = activity->status;
    }
    _trk->state = -999;
    initBindData();
}

void PageRingDIY::bindDataByShare(const TrackInfoPtr& trk)
{
    Global::trackPageview(QStringLiteral("活动页/分享页"));
    boundName(trk);
    // A missing track, an id of 0 or less and the id 11 all open the studio in custom mode without
    // a background.
    if (!trk || trk->trkID <= 0 || trk->trkID == 11) {
        s_mode = CustomMode;
        _trk = noBackgroundTrack();
    } else {
        s_mode = ListMode;
        _trk = trk;
        if (_trk->trkName.isNull())
            _trk->trkName = QStringLiteral("");
        // This may start a download of the ring. initBindData below ends only the import of
        // another track, so the one started here goes on.
        Callback_doLoadTrack(_trk);
    }
    initBindData();
    // Set last, because initBindData clears it.
    isFromShare = true;
}

void PageRingDIY::refreshDIYController()
{
    // What runs is stopped before the background changes. The mode stays as it is; the studio
    // returns to the silent clip at full volume, and the first phase at the end loads that clip.
    clearAll();
    sliderVolume->setValue(1.0f);
    volumeValueUpdate();
    _trk = noBackgroundTrack();
    _trk->m4rplaytime = QStringLiteral("40");
    _trk->trkSize = 130.0f;
    setOriginRingUrl(RingSystemKit::backgroundClipPath());
    btnSelMusic->setTitle(kNoBackgroundName);
    chooseOutput();
    enterPhase(PhaseInitial);
}

void PageRingDIY::didMoveToParentViewController(plat::ViewController* parent)
{
    PageBase::didMoveToParentViewController(parent);
    if (!parent)
        _category.giveBack();
}

void PageRingDIY::initBindData()
{
    // Asking for the view builds it. The lines below write to labels and buttons that do not exist
    // before that.
    if (!isViewLoaded())
        view();
    // A new binding ends the work the studio held, and the import of another
    // background; its work goes to a web page only when the page bound it.
    endWork();
    isFromShare = false;
    if (importing && (!_trk || *importing != _trk->trkID))
        endImport();
    _curSetupCategory = studioCategory(_curSetupCategory);
    // Every studio opened anew starts with the background at full volume.
    sliderVolume->setValue(1.0f);
    volumeValueUpdate();
    const auto enterButton = [this] {
        imgSelMusicEnter->setHidden(false);
        // The title keeps clear of the arrow (at 250), centred between the ends.
        btnSelMusic->setTitleInsets(QMarginsF(30, 0, 30, 0));
    };
    // Each case clears the details that belong to the other modes, so nothing of an earlier
    // binding is left on the page.
    switch (s_mode) {
    case ListMode:
        _activityInfo.reset();
        _divMarketInfo.reset();
        _diyMarketInfo.reset();
        imgDiy->setHidden(true);
        imgSelMusicEnter->setHidden(true);
        btnSelMusic->setTitleInsets(QMarginsF(14, 0, 0, 0));
        btnSelMusic->setTitle(_trk->trkName);
        setBackgroundButtonEnabled(false);
        lblTopTitle->setText(_curSetupCategory == 3 ? QStringLiteral("%1DIY").arg(kCrbt) : QStringLiteral("铃声DIY"));
        // A ring that is not on the device gives an empty path. The first phase then leaves the
        // player without an item.
        setOriginRingUrl(DownList::instance()->isDownload(_trk) ? DownList::instance()->getTrackPath(_trk) : QString());
        break;
    case MarketingMode: {
        _activityInfo.reset();
        lblTopTitle->setText(QStringLiteral("录制铃声"));
        enterButton();
        const QList<MarketingInfo> backgrounds = MarketingManager::instance()->listAdDiyBg();
        _diyMarketInfo.reset();
        if (!backgrounds.isEmpty())
            _diyMarketInfo = backgrounds.first();
        imgDiy->setHidden(!_diyMarketInfo || _diyMarketInfo->adContentList.isEmpty());
        btnSelMusic->setTitle(QStringLiteral("选择背景音"));
        setBackgroundButtonEnabled(true);
        setOriginRingUrl(RingSystemKit::backgroundClipPath());
        break;
    }
    case CustomMode:
        _activityInfo.reset();
        _divMarketInfo.reset();
        _diyMarketInfo.reset();
        imgDiy->setHidden(true);
        lblTopTitle->setText(QStringLiteral("个性%1录制").arg(kCrbt));
        enterButton();
        btnSelMusic->setTitle(QStringLiteral("选择背景音"));
        setBackgroundButtonEnabled(true);
        setOriginRingUrl(RingSystemKit::backgroundClipPath());
        break;
    case ActivityMode:
        _divMarketInfo.reset();
        _diyMarketInfo.reset();
        imgDiy->setHidden(true);
        lblTopTitle->setText(QStringLiteral("录制铃声作品"));
        enterButton();
        btnSelMusic->setTitle(kNoBackgroundName);
        setBackgroundButtonEnabled(true);
        // Without a name, doCompressDIY opens the naming dialog when the take is finished. That is
        // how an activity work gets the name its maker wants.
        _curRecordCustomName.reset();
        setOriginRingUrl(RingSystemKit::backgroundClipPath());
        break;
    default:
        break;
    }
    // The phase is entered last, as it loads the path set above into the player and draws the
    // times from it.
    chooseOutput();
    enterPhase(PhaseInitial);
}

void PageRingDIY::chooseOutput()
{
    // Kinds 1 and 2 become AAC, kind 3 A-law; another kind leaves the last choice in place. The
    // two rates split the progress bar and add up to 1. For kinds 1 and 2, half of the first pass
    // shows 0.11 and half of the second 0.22 + 0.39 = 0.61. For an activity the second share also
    // covers the MP3 step.
    if (_curSetupCategory == 1 || _curSetupCategory == 2) {
        comperessedFilePath = RingSystemData::comperessedRingPath();
        comperessedMediaType = AudioConverter::kAudioFormatMPEG4AAC;
        progressRawRate = 0.22;
        progressCompressRate = 0.78;
    } else if (_curSetupCategory == 3) {
        comperessedFilePath = RingSystemData::comperessedRingPathALaw();
        comperessedMediaType = AudioConverter::kAudioFormatALaw;
        progressRawRate = s_mode == ActivityMode ? 0.38 : 0.78;
        progressCompressRate = s_mode == ActivityMode ? 0.62 : 0.22;
    }
}

void PageRingDIY::setOriginRingUrl(const QString& path)
{
    // The page's own path changes before the event goes out. An empty path is published as an
    // invalid value, not as an empty address.
    originRingUrl = path;
    RingSystemData::sharedSystemData()->setTransitData_ForKey(
        path.isEmpty() ? QVariant() : QVariant(QUrl::fromLocalFile(path)), RingSystemData::RING_TRANSIT_DATA_ORIGIN_RING_URL);
}

void PageRingDIY::boundName(const TrackInfoPtr& trk)
{
    if (!trk || trk->trkName.size() <= kMaxNameLength)
        return;
    qWarning("studio: a name of %lld characters was cut to %d", qlonglong(trk->trkName.size()), kMaxNameLength);
    QString name = trk->trkName.left(kMaxNameLength);
    // Not half a surrogate pair.
    if (name.back().isHighSurrogate())
        name.chop(1);
    // The track is shared, so the shortened name shows wherever else the same track is held.
    trk->trkName = name;
}

// ---------------------------------------------------------------- backgrounds

void PageRingDIY::Callback_doLoadTrack(const TrackInfoPtr& trk)
{
    if (!trk)
        return;
    boundName(trk);
    // Kept before the title changes, so that importFailed can put the old one back.
    importTitle = btnSelMusic->title();
    btnSelMusic->setTitle(trk->trkName);
    // The silent clip and a slice of a library song already have a file on the device and are
    // loaded at once, as is a ring downloaded before.
    if (trk->trkID != kNoBackgroundID && trk->trkID != kLibrarySliceID && !DownList::instance()->isDownload(trk)) {
        // Without a network no download starts, nor ends: the import fails at once.
        if (!setUtil::canConnectNet()) {
            importFailed(trk);
            return;
        }
        lblImport->setText(QStringLiteral("导入中..."));
        viewImport->setHidden(false);
        viewImport->raise();
        // Back and help stay within reach while the background comes.
        viewTop->raise();
        // The id and the delegate are set before the item is added, so that even the first report
        // is recognised as belonging to this import.
        importing = trk->trkID;
        DownList::instance()->addDelegate_forMode(this, delegateName());
        DownList::instance()->doAddDownItem(trk);
        return;
    }
    doInitRecordAfterImportTrk(trk);
}

void PageRingDIY::Callback_doLoadTrack_startTime_endTime(const TrackInfoPtr& trk, const MediaTime& start,
                                                         const MediaTime& end)
{
    // The range is kept in the page, not in the track. The first seek, the end check, the time
    // display and the mixer read it whenever _trk has the library slice id.
    startTimeOfIPod = start;
    endTimeOfIPod = end;
    if (!trk)
        return;
    boundName(trk);
    btnSelMusic->setTitle(trk->trkName);
    if (trk->trkID == kLibrarySliceID)
        doInitRecordAfterImportTrk(trk);
}

void PageRingDIY::downList_stateChange(const QList<TrackInfoPtr>&, const TrackInfoPtr& current)
{
    // Only the background being imported: one the studio no longer waits for changes nothing.
    if (!current || importing != current->trkID)
        return;
    switch (current->downloadStatus) {
    case TrackInfo::DownLoading:
        lblImport->setText(QStringLiteral("导入中%1%").arg(double(current->downloadProgress) * 100.0, 0, 'f', 1));
        break;
    case TrackInfo::DownFinished:
        // A finished download is accepted only when its audio can be read. Otherwise it is handled
        // like a failed one.
        if (!plat::AudioProbe::probe(DownList::instance()->getTrackPath(current)).ok) {
            importFailed(current);
            break;
        }
        if (s_mode == ListMode)
            LocalRecordManager::doAddTrkDown(current);
        // The import ends before the background is loaded, so that a second report of the same
        // download finds nothing waiting and is ignored.
        endImport();
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("导入成功"), true);
        doInitRecordAfterImportTrk(current);
        break;
    case TrackInfo::DownFailed:
        importFailed(current);
        break;
    case 2:
        endImport();
        break;
    default:
        break;
    }
}

void PageRingDIY::endImport()
{
    viewImport->setHidden(true);
    // The help of a first visit, if still open, lies over the top bar again.
    if (!viewHelp->isHidden())
        viewHelp->raise();
    // An empty optional differs from every id, which makes downList_stateChange drop reports that
    // still come in.
    importing.reset();
    DownList::instance()->removeDelegateForMode(delegateName());
}

void PageRingDIY::importFailed(const TrackInfoPtr& failed)
{
    endImport();
    showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("歌曲导入失败，请重试"), QString());
    if (_trk && _trk != failed && !originRingUrl.isEmpty()) {
        // The background loaded before stays.
        btnSelMusic->setTitle(importTitle);
        // An empty player gets the earlier background loaded again by the first phase. One that
        // still holds an item is left alone, with its takes.
        if (!avplayer->hasItem())
            enterPhase(PhaseInitial);
        return;
    }
    // The failed one had taken its place (a shared tone, a file that cannot
    // be read): the studio records without background.
    if (failed && failed->trkID == kNoBackgroundID)
        return;
    // The silent clip itself does not get this far. Loading it again after its own failure would
    // fail again, and so on without end.
    btnSelMusic->setTitle(kNoBackgroundName);
    doInitRecordAfterImportTrk(noBackgroundTrack());
}

void PageRingDIY::doInitRecordAfterImportTrk(const TrackInfoPtr& trk)
{
    _trk = trk;
    if (s_mode == ActivityMode)
        _curRecordCustomName.reset();
    // The path comes from one of three places: the silent clip, the slice's own url, or the
    // download list. _trk is already the new track, as setting the path and entering the phase
    // both lead to code that reads it.
    if (trk->trkID == kNoBackgroundID)
        setOriginRingUrl(RingSystemKit::backgroundClipPath());
    else if (trk->trkID == kLibrarySliceID)
        setOriginRingUrl(trk->url);
    else
        setOriginRingUrl(DownList::instance()->getTrackPath(trk));
    chooseOutput();
    // The first phase runs reset, so takes made over the earlier background go when a new one
    // arrives.
    enterPhase(PhaseInitial);
}

void PageRingDIY::onBtnSelMusicClick()
{
    // Saved before the picker and the music list behind it set a category of their own. The cutter
    // puts it back when a slice is chosen.
    Global::saveSetupCategory();
    if (!_selMusicController)
        _selMusicController = new SelMusicViewController(this);
    _selMusicController->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(_selMusicController, true);
    switch (s_mode) {
    case ActivityMode:
        Global::trackPageview(QStringLiteral("活动专区/活动详细/活动DIY页/背景音选择页（活动DIY）"));
        _selMusicController->bindDataByActivity_activityInfo_trkInfo(this, _activityInfo, _trk);
        break;
    case CustomMode:
        Global::trackPageview(QStringLiteral("单独DIY页/背景音选择页（单独DIY）"));
        _selMusicController->bindDataByCustomDiy_trkInfo(this, _trk);
        break;
    case MarketingMode:
        Global::trackPageview(QStringLiteral("营销页/营销DIY页/背景音选择页（营销DIY）"));
        _selMusicController->bindData_marketingInfo_trkInfo(this, _diyMarketInfo, _trk);
        break;
    default:
        break;
    }
    // Opening the picker ends the current takes at once, even if the user comes back without a
    // choice. The first phase then loads the present background again.
    reset();
    clearAll();
    enterPhase(PhaseInitial);
}

// ---------------------------------------------------------------- phases

void PageRingDIY::doShowReradioButton(bool shown, bool animated)
{
    if (!animated) {
        // A fade still running would go on changing the alpha set on the next line.
        plat::Animation::stop(btnRecordRedo, "alpha");
        btnRecordRedo->setAlpha(1.0);
        btnRecordRedo->setHidden(!shown);
        return;
    }
    // Nothing to do when the button is already as wanted and no fade is running that could be
    // taking it the other way.
    if (shown == !btnRecordRedo->isHidden() && !plat::Animation::isRunning(btnRecordRedo, "alpha"))
        return;
    // The bar and the button take no touches while it fades.
    viewControl->setUserInteractionEnabled(false);
    btnRecordRedo->setUserInteractionEnabled(false);
    if (shown && btnRecordRedo->isHidden()) {
        btnRecordRedo->setAlpha(0.0);
        btnRecordRedo->setHidden(false);
    }
    plat::Animation::alpha(btnRecordRedo, shown ? 1.0 : 0.0, 0.2, plat::Animation::Curve::EaseInOut,
                           [this, shown](bool finished) {
                               // Touches come back even when the fade was cut short, or the bar
                               // would stay dead.
                               viewControl->setUserInteractionEnabled(true);
                               btnRecordRedo->setUserInteractionEnabled(true);
                               // A fade that was interrupted leaves the button to whatever took
                               // its place.
                               if (!finished)
                                   return;
                               btnRecordRedo->setHidden(!shown);
                               btnRecordRedo->setAlpha(1.0);
                           });
}

void PageRingDIY::setBackgroundButtonEnabled(bool enabled)
{
    // In list mode the background is the ring the studio was opened for.
    btnSelMusic->setEnabled(enabled && s_mode != ListMode);
    // The arrow is the bar's: off, it fades with the title.
    imgSelMusicEnter->setAlpha(btnSelMusic->isEnabled() ? 1.0 : kOffAlpha);
}

void PageRingDIY::setMenuEnabled(bool enabled)
{
    if (IRootPage* root = hub())
        root->setHomeMenuButtonEnabled(enabled);
}

void PageRingDIY::refreshPlaybackButton(bool playing)
{
    // While the work plays, a tap plays it again from its start.
    btnPlayback->setImage(playing ? QStringLiteral("newdiy_btn_replay.png") : QStringLiteral("newdiy_btn_play.png"));
    btnPlayback->setTitle(playing ? QStringLiteral("重听") : QStringLiteral("试听"));
}

// Sets the screen for one phase and does part of its work: the first phase drops takes and loads
// the background, the done phase ends a running take. currentPhase changes only near the end, so
// the code before it, and the methods it calls, still see the phase being left.
void PageRingDIY::enterPhase(int phase)
{
    const int from = currentPhase;
    const bool marketingLock = s_mode == MarketingMode && _diyMarketInfo.has_value();
    switch (phase) {
    case PhaseInitial:
        btnBottomLeft->setHidden(false);
        btnBottomLeft->setEnabled(true);
        btnStop->setHidden(true);
        btnPlayback->setHidden(true);
        btnBottomRight->setHidden(true);
        btnBottomRight->setEnabled(false);
        doShowReradioButton(false, true);
        speekImageView->setHidden(false);
        setBackgroundButtonEnabled(isFromBottom || s_mode == ActivityMode);
        // The order matters: reset empties the player, so the background is loaded after it. The
        // times are drawn once for the empty player and again when the length is known.
        reset();
        initPlayerProgressDisplay();
        if (!originRingUrl.isEmpty()) {
            const auto item = plat::MediaPlayer::itemForFile(originRingUrl);
            avplayer->replaceCurrentItem(item);
            // heldDuration falls back on this length whenever the player has no numeric one to
            // give.
            originDuration = avplayer->duration().seconds();
            initPlayerProgressDisplay();
            // A background that cannot be decoded would play nothing and end
            // no take: said once the phase is entered.
            if (!item->tracks.empty() && !item->tracks.front().hasAudio)
                plat::MainThread::post(this, [this, trk = _trk] {
                    // Another background may have been chosen before this runs, and then the
                    // failure no longer concerns the studio.
                    if (_trk == trk)
                        importFailed(trk);
                });
        }
        break;
    case PhasePlaying:
        btnBottomLeft->setHidden(false);
        btnStop->setHidden(true);
        btnPlayback->setHidden(true);
        doShowReradioButton(false, false);
        if (marketingLock)
            setBackgroundButtonEnabled(false);
        break;
    case PhaseRecording:
        btnBottomLeft->setEnabled(true);
        btnBottomLeft->setHidden(true);
        btnStop->setHidden(false);
        btnPlayback->setHidden(true);
        btnBottomRight->setHidden(true);
        if (from == PhasePlaying) {
            btnBottomRight->setEnabled(false);
            plat::MainThread::callLater(this, 500, [this] {
                if (currentPhase == PhaseRecording)
                    btnBottomRight->setEnabled(true);
            });
        } else {
            btnBottomRight->setEnabled(true);
        }
        doShowReradioButton(false, false);
        setBackgroundButtonEnabled(false);
        break;
    case PhaseRecordDone:
    case PhasePlayback:
        btnBottomLeft->setEnabled(true);
        btnBottomLeft->setHidden(true);
        btnStop->setHidden(true);
        btnPlayback->setHidden(false);
        btnBottomRight->setHidden(false);
        btnBottomRight->setEnabled(true);
        // Both phases offer another recording. Going from one to the other leaves the button
        // standing, as the method returns early when it is already shown.
        doShowReradioButton(true, true);
        speekImageView->setHidden(true);
        refreshPlaybackButton(phase == PhasePlayback);
        // On the tab the background may be changed in both phases, in activity mode only when the
        // take is done and not while it is played back. List mode stays locked in
        // setBackgroundButtonEnabled, and a marketing studio with a background of its own is
        // locked outside the tab.
        if (isFromBottom || (phase == PhaseRecordDone && s_mode == ActivityMode))
            setBackgroundButtonEnabled(true);
        else if (marketingLock)
            setBackgroundButtonEnabled(false);
        // A take that is still running is ended here, whatever led to this phase. Without one the
        // call does nothing.
        if (phase == PhaseRecordDone)
            stopRecordSync();
        break;
    default:
        break;
    }
    // The menu would stop a take: on the DIY tab it rests while one records.
    setMenuEnabled(!(phase == PhaseRecording && isFromBottom));
    currentPhase = phase;
    // A background loaded by this phase has not met the slider yet, so the volume is applied once
    // more.
    applyBackVolume();
}

void PageRingDIY::startPlayback()
{
    setSession(kCategoryPlayback);
    avplayer->play();
}

void PageRingDIY::btnBottomLeft_Click()
{
    switch (currentPhase) {
    case PhaseInitial:
        // A slice starts at its chosen second, not at the start of the song. The player is moved
        // there before it plays, and the take's start time is measured from the same point.
        if (_trk && _trk->trkID == kLibrarySliceID && startTimeOfIPod.isNumeric())
            avplayer->seekTo(startTimeOfIPod);
        enterPhase(PhasePlaying);
        startPlayback();
        // No take runs in the first phase, so this call starts one: a single touch plays the
        // background and records over it.
        btnRecord_TouchDown();
        break;
    case PhasePlaying:
        // Going back through the first phase runs reset and loads the background afresh, so it
        // plays from its beginning.
        enterPhase(PhaseInitial);
        enterPhase(PhasePlaying);
        startPlayback();
        break;
    default:
        // Here a take may be running, done or being played back. It is ended before the mixer is
        // built, because finishTake adds it to recordTracks and drops the old mix.
        stopRecordSync();
        avplayer->pause();
        if (isCompressed) {
            avplayer->replaceCurrentItem(plat::MediaPlayer::itemForFile(comperessedFilePath));
        } else {
            // The end of the take is read before the mix replaces the background, as the position
            // then belongs to another item. During playback the player already holds the mix, so
            // its time says nothing about a take.
            if (currentPhase != PhasePlayback)
                appendTakeEnd();
            // A mix is used again until something in it changes: finishTake and volumeValueUpdate
            // both drop it.
            if (!audioMixer)
                audioMixer = buildMixer();
            avplayer->replaceCurrentItem(audioMixer->avPlayerItem());
            displayPlayerProgress(MediaTime::zero());
        }
        startPlayback();
        enterPhase(PhasePlayback);
        break;
    }
}

// ---------------------------------------------------------------- takes

void PageRingDIY::appendTakeEnd()
{
    if (!s_hasAppend)
        return;
    // Start and end are whole seconds: a take begun at 3 s and stopped at 12.9 s gives "3|12". A
    // position that is not numeric counts as 0.
    const MediaTime now = avplayer->currentTime();
    _recordTimeSpace += QString::number(now.isNumeric() ? int(now.seconds()) : 0);
    s_hasAppend = false;
}

void PageRingDIY::btnRecord_TouchDown()
{
    // With a take running, the touch ends it. The end time is noted first, while the page still
    // counts as recording.
    if (audioRecorder) {
        appendTakeEnd();
        stopRecordSync();
        return;
    }
    // Both values are kept for the case that the microphone does not start: the page then goes
    // back to this phase and the time text is cut to this length.
    const int before = currentPhase;
    const qsizetype timesBefore = _recordTimeSpace.size();
    enterPhase(PhaseRecording);
    setSession(kCategoryPlayAndRecord);
    resetRecorder();
    const MediaTime now = avplayer->currentTime();
    recordStartTime = now.isNumeric() ? now : MediaTime::invalid();
    // The player's time counts from the start of the song, but the mix begins with the slice. At
    // 75 s in a slice from 60 s the take belongs at 15 s. If either time is missing, the take has
    // no start of its own and finishTake puts it at 0.
    if (_trk && _trk->trkID == kLibrarySliceID)
        recordStartTime = recordStartTime.isNumeric() && startTimeOfIPod.isNumeric() ? recordStartTime - startTimeOfIPod
                                                                                     : MediaTime::invalid();
    _recordTimeSpace += QStringLiteral("%1|").arg(recordStartTime.isNumeric() ? std::max(0, int(recordStartTime.seconds())) : 0);
    s_hasAppend = true;
    // The background waits until the recorder has started, so that the take and the background run
    // on together from the position just noted.
    avplayer->pause();
    QPointer<plat::AudioRecorder> recorder = audioRecorder;
    plat::MainThread::callLater(this, 100, [this, recorder, before, timesBefore] {
        // During the 100 ms the take may have been stopped, or another recorder may have replaced
        // this one.
        if (!recorder || recorder != audioRecorder)
            return;
        // Nothing is recorded on failure. The recorder, the start time and the session are undone
        // before the message is shown. The reason is read first, while the recorder is still
        // there.
        if (!recorder->record()) {
            // No microphone: nothing records, so the page goes back to where it was.
            const QString reason = recorder->errorString();
            audioRecorder = nullptr;
            recorder->deleteLater();
            _recordTimeSpace.truncate(timesBefore);
            s_hasAppend = false;
            setSession(kCategoryPlayback);
            enterPhase(before);
            showNormAlert_message_btnTitle(QStringLiteral("提示"), reason, QString());
            // A studio that was playing before goes on playing without a take. From the other
            // phases it stays silent.
            if (before != PhasePlaying && before != PhasePlayback)
                return;
        }
        avplayer->play();
    });
}

void PageRingDIY::resetRecorder()
{
    if (audioRecorder) {
        plat::AudioRecorder* old = audioRecorder;
        audioRecorder = nullptr;
        // The callback is taken off before the stop, or the abandoned take would be filed by
        // finishTake.
        old->setFinished(nullptr);
        old->stop();
        old->deleteLater();
    }
    // Each take gets a number and so a file of its own, because earlier takes are still needed for
    // the mix.
    const quint32 n = RingSystemData::sharedSystemData()->increaseRecordSerialNumber();
    const QString path = RingSystemKit::cachePathWithDirectory_File(RingSystemKit::kTmpRecordFolder,
                                                                   QStringLiteral("RingRecord%1.caf").arg(n));
    auto* recorder = new plat::AudioRecorder(path, plat::AudioInput::create(), this);
    recorder->setMeteringEnabled(true);
    // The recorder is captured rather than read from audioRecorder, since stopRecordSync has
    // cleared that member before it calls stop.
    recorder->setFinished([this, recorder](bool ok) { finishTake(recorder, ok); });
    recorder->setEncodeError([](const QString& description, const QString& reason) {
        showNormAlert_message_btnTitle(QStringLiteral("编码错误"), QStringLiteral("%1;%2").arg(description, reason),
                                       QStringLiteral("OK"));
    });
    recorder->prepareToRecord();
    audioRecorder = recorder;
}

void PageRingDIY::stopRecordSync()
{
    if (!audioRecorder)
        return;
    plat::AudioRecorder* recorder = audioRecorder;
    // Cleared before the stop, so that whatever the finished callback leads to sees no take
    // running, and a second call returns at once. deleteLater keeps the recorder alive for the
    // callback, which still reads its path.
    audioRecorder = nullptr;
    recorder->stop();
    recorder->deleteLater();
}

void PageRingDIY::finishTake(plat::AudioRecorder* recorder, bool ok)
{
    if (ok) {
        auto track = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(recorder->path()),
                                                      QFileInfo(recorder->path()).fileName());
        MediaTime at = recordStartTime.isNumeric() ? recordStartTime : MediaTime::zero();
        // A position before the slice's start gives a negative time, which has no place in the mix
        // and becomes 0.
        if (at < MediaTime::zero())
            at = MediaTime::zero();
        track->setTargetPosition(at);
        // Takes are mixed at twice their level, while the slider lets the background reach 1.0 at
        // most.
        track->setVolume(2.0f);
        recordTracks.append(track);
        // The mix built before does not hold this take.
        audioMixer.reset();
    }
    // This also runs after a failed take, so that the session does not stay in its recording
    // category.
    setSession(kCategoryPlayback);
}

bool PageRingDIY::isRecording() const
{
    return audioRecorder && audioRecorder->isRecording();
}

// ---------------------------------------------------------------- monitor and time

double PageRingDIY::levelForPower(double power)
{
    // The range from -160 to 0 is first brought to 0 to 1, and then its top fifth is spread over
    // the whole disc: -32 gives 0, -16 gives 0.5 and 0 gives 1. Anything quieter than -32 is held
    // at 0.
    return std::clamp(((power + 160.0) / 160.0 - 0.8) / 0.2, 0.0, 1.0);
}

void PageRingDIY::monitorTick()
{
    double level = 0;
    // The meters are refreshed before they are read. Without a recorder the level stays 0, which
    // brings the disc to rest.
    if (audioRecorder) {
        audioRecorder->updateMeters();
        level = levelForPower(audioRecorder->averagePowerForChannel(0));
    }
    doSetLevelValue(level);
    // The monitor is also the studio's clock: the time labels and the end of a run depend on this
    // call and stand still while the monitor is cancelled.
    if (avplayer->hasItem())
        avplayerTimerCallback(avplayer->currentTime());
}

void PageRingDIY::doSetLevelValue(double level)
{
    levelDisc->setRate(float(level));
    levelDisc->update();
    levelDisc->setHidden(false);
}

double PageRingDIY::heldDuration() const
{
    // The item in the player decides, be it background or mix. originDuration, taken in the first
    // phase, helps out when the player has no numeric length.
    const MediaTime d = avplayer->duration();
    return d.isNumeric() ? d.seconds() : originDuration;
}

void PageRingDIY::avplayerTimerCallback(const MediaTime& time)
{
    if (!time.isNumeric() || time < MediaTime::zero())
        return;
    displayPlayerProgress(time);
    double end = heldDuration();
    // A slice ends 40 s after its start, or with its song when that is shorter.
    if (_trk && _trk->trkID == kLibrarySliceID && endTimeOfIPod.isNumeric() && currentPhase != PhasePlayback)
        end = std::min(end, endTimeOfIPod.seconds());
    // The small margin takes up rounding: 39.9999995 s of 40 s counts as the end. In the done
    // phase the end has been dealt with, and going on would enter that phase on each tick.
    if (time.seconds() + 1e-6 < end || currentPhase == PhaseRecordDone)
        return;
    stopRecordSync();
    // Playing without a take goes back to the first phase. A recording and a playback both end in
    // the done phase. The take was ended just before, so its track is in the list by then.
    enterPhase(currentPhase == PhasePlaying ? PhaseInitial : PhaseRecordDone);
}

QString PageRingDIY::timeToString(double seconds)
{
    // 125.7 s make 2 full minutes with 5.7 s over, shown as 02:05.
    const int m = int(std::floor(seconds / 60.0));
    return QString::asprintf("%02d:%02d", m, int(seconds - 60.0 * m));
}

void PageRingDIY::setPlayProgress(double rate)
{
    const QRectF back = imgProgressBack->frame();
    // A rate of 0.25 on a back of 280 points gives 70. Values outside 0 to 1 are held at the ends,
    // so the bar does not leave its back.
    imgProgress->setFrame(QRectF(back.x(), back.y(), std::clamp(rate, 0.0, 1.0) * back.width(), back.height()));
}

void PageRingDIY::initPlayerProgressDisplay()
{
    setPlayProgress(0);
    // A slice is shown as 40 s even when its song is shorter. Other backgrounds show their own
    // length.
    const bool slice = _trk && _trk->trkID == kLibrarySliceID;
    lblRemaining->setText(QStringLiteral("-") + timeToString(slice ? 40.0 : heldDuration()));
    displayPlayerProgress(MediaTime::zero());
}

void PageRingDIY::displayPlayerProgress(const MediaTime& t)
{
    const bool slice = _trk && _trk->trkID == kLibrarySliceID;
    double held = heldDuration();
    // A time past the held length is dropped rather than shown as full, and the labels keep what
    // they had. Lengths that are not finite are dropped too, as nothing can be divided by them
    // sensibly.
    if (!t.isNumeric() || !std::isfinite(held) || t.seconds() > held + 1e-6)
        return;
    // The song's own time is running only in these two phases, and the slice's start has to be
    // taken off it. In playback the mix begins at 0 already.
    const bool sliceRunning = slice && (currentPhase == PhasePlaying || currentPhase == PhaseRecording);
    double e = t.seconds();
    if (sliceRunning && startTimeOfIPod.isNumeric())
        e -= startTimeOfIPod.seconds();
    if (slice)
        e = std::max(0.0, e);
    lblElapsed->setText(timeToString(e));
    const double d = slice ? 40.0 : held;
    // At 12.4 s of 40 the rest is 27.6, shown as -00:27. Once both times meet, the minus goes and
    // 00:00 is left.
    const double left = std::max(0.0, d - e);
    const int whole = int(left);
    lblRemaining->setText(QString::asprintf("%s%02d:%02d", std::abs(e - d) < 1e-6 ? "" : "-", whole / 60, whole % 60));
    // An empty item has length 0 and no share to show, so the bar stays as it is.
    if (d > 0 && e / d >= 0)
        setPlayProgress(e / d);
}

std::shared_ptr<AudioMixer> PageRingDIY::buildMixer() const
{
    auto mixer = std::make_shared<AudioMixer>();
    // The silent clip is left out: it only measures time while recording. Without a real
    // background the mix holds nothing but the takes.
    if (_trk && _trk->trkID != kNoBackgroundID && !originRingUrl.isEmpty()) {
        auto background = AudioMixTrack::trackWithURL_Name(QUrl::fromLocalFile(originRingUrl), QStringLiteral("Background"));
        if (_trk->trkID == kLibrarySliceID && startTimeOfIPod.isNumeric() && endTimeOfIPod.isNumeric()) {
            // A song shorter than the slice ends at its own end.
            MediaTime end = endTimeOfIPod;
            // For a song of 30 s and a slice from 10 to 50, the end becomes 30 and 20 s of the
            // song are used.
            const MediaTime length = background->sourceDuration();
            if (length.isNumeric() && length < end)
                end = length;
            background->setSourceStart_End(startTimeOfIPod, end);
        }
        // The background lies at 0, which is the point the takes' start times are counted from.
        // Its volume is fixed when the mix is built, and so moving the slider drops a mix made
        // earlier.
        background->setTargetPosition(MediaTime::zero());
        background->setVolume(backVolume);
        mixer->addAudioMixTrack(background);
    }
    for (const auto& take : recordTracks)
        mixer->addAudioMixTrack(take);
    return mixer;
}

// ---------------------------------------------------------------- clearing

void PageRingDIY::resetAVPlayer()
{
    avplayer->pause();
    avplayer->replaceCurrentItem(nullptr);
}

void PageRingDIY::reset()
{
    // Starting afresh (another take, another background) keeps a named work;
    // a work let go that no list holds leaves no file behind.
    keepActivityWork();
    if (_curSelTrk && !LocalRecordManager::getDIYTrkWithId(_curSelTrk->trkRecordID))
        discardFiles(_curSelTrk);
    // The tracks go before the files they point to: the next step but one empties the folder the
    // takes were recorded in.
    recordTracks.clear();
    recordStartTime = MediaTime::invalid();
    RingSystemKit::resetTmpRecordCache();
    RingSystemData::sharedSystemData()->deleteComperessedRing();
    audioMixer.reset();
    if (audioConverter) {
        // The converter is stopped and no longer watched before it is let go. A report already on
        // its way is dropped in handleAudioConvertEvent, since its sender is not the page's
        // converter any more.
        audioConverter->stopConvert();
        zetNoWatchEventObj(audioConverter.get());
        audioConverter.reset();
    }
    isCompressed = false;
    isUploaded = false;
    _curSelTrk.reset();
    _curRecordCustomName.reset();
    resetAVPlayer();
}

// Drops takes, working files and the converter, but unlike reset it does not itself touch the
// finished work, its name or the compressed flag. They go as well only if stopping a take without
// result sends the studio to its first phase.
void PageRingDIY::clearAll()
{
    stopEverything();
    recordTracks.clear();
    recordStartTime = MediaTime::invalid();
    RingSystemKit::resetTmpRecordCache();
    RingSystemData::sharedSystemData()->deleteComperessedRing();
    setPlayProgress(0);
    if (audioConverter) {
        audioConverter->stopConvert();
        zetNoWatchEventObj(audioConverter.get());
        audioConverter.reset();
    }
    setSession(kCategoryPlayback);
}

void PageRingDIY::stopEverything()
{
    // A take stopped from outside is finished and kept, as the stop button would.
    if (audioRecorder)
        appendTakeEnd();
    // The end time has been read by now. The next line empties the player, and its position is
    // gone after that.
    stopRecordSync();
    resetAVPlayer();
    audioMixer.reset();
    // finishTake has already added a take that went well. An empty list means nothing was
    // recorded, so there is nothing to play back and the studio starts over.
    if (currentPhase == PhaseRecording)
        enterPhase(recordTracks.isEmpty() ? PhaseInitial : PhaseRecordDone);
}

void PageRingDIY::clearRecordCaches()
{
    resetAVPlayer();
    // The takes' files go: the work made of them no longer counts as takes
    // waiting to be finished.
    recordTracks.clear();
    RingSystemKit::resetTmpRecordCache();
}

// ---------------------------------------------------------------- help and volume

qreal PageRingDIY::helpFootTop()
{
    // The top of the tab's controls: the finish callout's arrowhead and
    // frame lie below it, only the arrow's line crosses it.
    return Global::maxContentScreenHeight() - 80 - 80;
}

void PageRingDIY::btnHelpClick()
{
    Global::trackPageview(QStringLiteral("高级Diy设置/帮助"));
    viewHelp->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    // Help that was hidden fades in from nothing. If it was just closing, it comes back from the
    // alpha it had reached.
    if (viewHelp->isHidden())
        viewHelp->setAlpha(0.0);
    viewHelp->setHidden(false);
    viewHelp->raise();
    plat::Animation::alpha(viewHelp, 1.0, 0.15);
}

void PageRingDIY::btnCloseHelpClick()
{
    plat::Animation::alpha(viewHelp, 0.0, 0.15, plat::Animation::Curve::EaseInOut, [this](bool finished) {
        // The help was opened again while it faded, so it must stay visible.
        if (!finished)
            return;
        viewHelp->setHidden(true);
        viewHelp->setAlpha(1.0);
    });
}

void PageRingDIY::btnVolumeClick()
{
    viewVolume->setHidden(!viewVolume->isHidden());
    viewVolume->raise();
}

void PageRingDIY::volumeValueUpdate()
{
    backVolume = sliderVolume->value();
    lblVolume->setText(QStringLiteral("背景音量 %1%").arg(qRound(backVolume * 100)));
    // The next listening and the next conversion mix at the new volume.
    audioMixer.reset();
    applyBackVolume();
}

void PageRingDIY::volumeSliderDown()
{
    // The slider's drag is not the side menu's.
    if (IRootPage* root = hub())
        root->setMenuEnable(false);
}

void PageRingDIY::volumeSliderUp()
{
    if (IRootPage* root = hub())
        root->setMenuEnable(true);
}

void PageRingDIY::applyBackVolume()
{
    // The background is heard at the slider's volume, whatever the player
    // holds it in; takes and the converted work stay as they are.
    const std::shared_ptr<const plat::MixItem> item = avplayer->currentItem();
    if (!item || originRingUrl.isEmpty())
        return;
    // The player's item is shared and const, so the volumes are changed in a copy, which then
    // takes its place.
    auto scaled = std::make_shared<plat::MixItem>(*item);
    bool changed = false;
    for (plat::MixItem::Track& track : scaled->tracks)
        if (track.path == originRingUrl && track.volume != backVolume) {
            track.volume = backVolume;
            changed = true;
        }
    // Each change of phase comes through here. Without a difference the item stays, so that
    // running sound is not interrupted for nothing.
    if (!changed)
        return;
    // Position and play state are read before the exchange and given to the new item, so that the
    // sound goes on from where it was.
    const MediaTime at = avplayer->currentTime();
    const bool playing = avplayer->isPlaying();
    avplayer->replaceCurrentItem(scaled);
    avplayer->seekTo(at);
    if (playing)
        avplayer->play();
}

void PageRingDIY::keepOnPlay()
{
    // The route change paused the output; where the studio was playing it goes on.
    const auto playing = [this] {
        return currentPhase == PhasePlaying || currentPhase == PhaseRecording || currentPhase == PhasePlayback;
    };
    if (!playing())
        return;
    // The phase is tested again after the wait, as a take or a playback may have ended in those
    // 100 ms and must not start up again.
    plat::MainThread::callLater(this, 100, [this, playing] {
        if (playing())
            avplayer->play();
    });
}

void PageRingDIY::refreshHeadsetStatus()
{
    const bool headset = Global::isHeadphone();
    imgHeadset->setImageNamed(headset ? QStringLiteral("newdiy_icon_ej.png") : QStringLiteral("newdiy_icon_ej2.png"));
    lblHeadset->setText(headset ? QStringLiteral("耳机模式") : QStringLiteral("请插入耳机"));
    // The picture sits just before the centred text.
    const qreal textWidth = lblHeadset->textWidth();
    // The text is centred at 160: if it is 60 wide it starts at 130. The picture then begins at
    // 108, is 18 wide and leaves 4 points between them.
    imgHeadset->setFrame(QRectF(160 - textWidth / 2 - 22, 128, 18, 18));
}

void PageRingDIY::btnRecordRedo_Click()
{
    showQuestion(kTagRedo, QStringLiteral("是否重新录制铃声？"));
}

void PageRingDIY::showQuestion(int tag, const QString& message)
{
    auto* alert = new NormAlertView(QStringLiteral("提示"), message, tag, this, QStringLiteral("否"), QStringLiteral("是"));
    alert->show();
}

// ---------------------------------------------------------------- finish and conversion

QString PageRingDIY::rawFile() const
{
    return RingSystemKit::cachePathWithDirectory_File(RingSystemKit::kTmpRecordFolder, RingSystemKit::kRawFileName);
}

void PageRingDIY::btnBottomRight_Click()
{
    // The end time is taken while the background is still in the player. If a work exists already,
    // its time text was written when it was made.
    if (s_hasAppend && !_curSelTrk)
        appendTakeEnd();
    resetAVPlayer();
    stopRecordSync();
    plat::MainThread::callLater(this, 100, [this] {
        enterPhase(PhaseRecordDone);
        // The work is filled in first, as the conversion and the naming need it. doCompressDIY
        // gives true only when the converted file is there already; otherwise the dialog or
        // conversion it started goes on by itself later.
        if (doFillRecordTrack() && doCompressDIY())
            continueAfterConversion();
    });
}

QString PageRingDIY::getRecordTimeStr() const
{
    QString text = _recordTimeSpace;
    if (text.endsWith(u','))
        text += QString::number(int(originDuration));
    return text;
}

bool PageRingDIY::doFillRecordTrack()
{
    // Finishing the same takes again leads to the same work. It is kept until reset or a completed
    // setting lets it go.
    if (_curSelTrk)
        return true;
    // An activity work has no name yet unless the page gave it one on the way out, and
    // doCompressDIY asks for it.
    if (s_mode != ActivityMode)
        _curRecordCustomName = LocalRecordManager::defaultNewDiyName_trkID_isCrbt(
            QStringLiteral("DIY-%1").arg(_trk ? _trk->trkName : QString()), _trk ? _trk->trkID : 0,
            _curSetupCategory == 3);
    auto work = std::make_shared<TrackInfo>();
    work->trkName = _curRecordCustomName.value_or(QString());
    // This id is taken from the clock. It names the work's folder under Record and is what
    // LocalRecordManager finds the work by.
    work->trkRecordID = Global::getCurrentTimeStr();
    // The work takes over what describes its background, but not its file: the path is set after
    // the conversion. The play times are provisional and are completed from the converted file.
    if (_trk) {
        work->mp3playtime = _trk->mp3playtime;
        work->m4rplaytime = _trk->m4rplaytime;
        work->trkID = _trk->trkID;
        work->trkPicAddress = _trk->trkPicAddress;
        work->ringType = _trk->ringType;
        work->type = _trk->type;
        work->cid = _trk->cid;
        work->partid = _trk->partid;
        work->synopsis = _trk->synopsis;
    }
    // The work is of the kind it is converted for (the output follows the
    // setup category), whatever its background: a song of the phone, a linked
    // tone or a row of the background picker carry no kind of their own.
    if (_curSetupCategory >= 1 && _curSetupCategory <= 3)
        work->ringType = _curSetupCategory;
    work->isdiy = 1;
    work->sourcetype = 1;
    work->sourceid = QStringLiteral("");
    work->recording = getRecordTimeStr();
    work->isActivity = s_mode == ActivityMode;
    // From here on steps tied to this work are carried out, until endWork sets the flag again.
    _workEnded = false;
    // What is started for this work from here on (its setting, upload,
    // pages) is the work's own, not the studio's.
    IPush::beginWork(this);
    if (s_mode == ActivityMode) {
        if (_activityInfo) {
            work->artName = _activityInfo->name;
            work->activityState = _activityInfo->status;
        }
        work->activityType = _trk ? _trk->activityType : 1;
        work->state = -999;
    }
    _curSelTrk = work;
    return true;
}

// True means the converted file is ready and the caller may go on. False means that a dialog or a
// conversion has been started, or was not finished, and the caller must return.
// continueAfterConversion takes over when it succeeds.
bool PageRingDIY::doCompressDIY()
{
    if (isCompressed)
        return true;
    // The name is needed before the conversion, as the finished file is stored under it. The
    // answer in the naming dialog calls this method again.
    if (s_mode == ActivityMode && !_curRecordCustomName) {
        auto* naming = new InputAlertView(QStringLiteral("为您的铃声起个名字"), this, QStringLiteral("取消"),
                                          QStringLiteral("确认"));
        _namingDialog = naming;
        naming->show();
        return false;
    }
    _compressAlert = new UploadAlertView(QStringLiteral("正在压缩DIY铃声"), 0, this);
    _compressAlert->show();
    setSession(kCategoryAudioProcessing);
    plat::MainThread::callLater(this, 100, [this] {
        // A cancel during the 100 ms has cleared the dialog, and then no conversion is started.
        if (!_compressAlert)
            return;
        audioMixer = buildMixer();
        // The first pass writes the mix as plain PCM to the raw file. The second pass and the MP3
        // step both read that file, so it must stay until they are done.
        audioConverter = AudioConverter::initWithAVPlayerItem_OutputFormat_OutputURL(
            audioMixer->avPlayerItem(), AudioConverter::kAudioFormatLinearPCM, QUrl::fromLocalFile(rawFile()));
        // Watched before it starts, so that its first report is not missed.
        zetWatchEventObj(audioConverter.get());
        if (isFromBottom || s_mode == ActivityMode)
            setBackgroundButtonEnabled(false);
        audioConverter->startConvertAsync();
    });
    return false;
}

ZetEventTable PageRingDIY::zetGetEventCallbacks()
{
    static const ZetEventTable table = [] {
        ZetEventTable t;
        t.insert(QStringLiteral("CRBT_OPER_GET_COLOR_RING_LIST"),
                 ZetEcbParam::initWithSEL_Range(&PageBase::handleGetColorRingList, 0));
        t.insert(CRBTManager::kOperUpload, ZetEcbParam::initWithSEL_Range(&PageRingDIY::handleUpload, 0));
        t.insert(QStringLiteral("CRBT_OPER_SETTING"), ZetEcbParam::initWithSEL_Range(&PageRingDIY::handleSetting, 0));
        for (const QString& name : {AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS,
                                    AudioConverter::EVENT_AUDIO_CONVERTER_FINISH,
                                    AudioConverter::EVENT_AUDIO_CONVERTER_ERROR})
            t.insert(name, ZetEcbParam::initWithSEL_Range(&PageRingDIY::handleAudioConvertEvent, 0));
        return t;
    }();
    return table;
}

void PageRingDIY::handleAudioConvertEvent(const plat::Notification& note)
{
    // On the converter's thread: everything moves to the main thread, and the
    // converter thread never waits for it (the page may be stopping it).
    const void* sender = note.sender;
    const QString name = note.name;
    // The share is worked out here, on the sender's own thread, where the converter is certain to
    // exist. In the posted part the sender's address is only compared.
    double value = 0;
    if (name == AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS) {
        const auto* converter = static_cast<const AudioConverter*>(sender);
        const double full = converter->fullProgress();
        // A total of 0 or less gives no share to show, and dividing by it must be avoided.
        if (full <= 0)
            return;
        const double f = converter->currentProgress() / full;
        const quint32 format = converter->outputFormat();
        // Each pass fills its own part of the bar. For an activity with rates 0.38 and 0.62, half
        // of the A-law pass gives 0.38 + 0.5 × 0.62 × 0.2 = 0.442. The remaining four fifths of
        // the second share belong to the MP3 step.
        if (format == AudioConverter::kAudioFormatLinearPCM)
            value = progressRawRate * f;
        else if (format == AudioConverter::kAudioFormatALaw && _curSetupCategory == 3)
            value = progressRawRate + f * progressCompressRate * 0.2;
        else if (format == AudioConverter::kAudioFormatMPEG4AAC && _curSetupCategory != 3)
            value = progressRawRate + f * progressCompressRate;
        else
            value = f;
    }
    plat::MainThread::post(this, [this, sender, name, value] {
        // A report from a converter that has been stopped or replaced since then is ignored.
        if (!audioConverter || audioConverter.get() != sender)
            return;
        if (name == AudioConverter::EVENT_AUDIO_CONVERTER_PROGRESS) {
            if (_compressAlert)
                _compressAlert->setProValue(value);
        } else if (name == AudioConverter::EVENT_AUDIO_CONVERTER_ERROR) {
            conversionFailed();
        } else if (audioConverter->outputFormat() == AudioConverter::kAudioFormatLinearPCM) {
            startPassTwo();
        } else if (audioConverter->outputFormat() == AudioConverter::kAudioFormatALaw) {
            // The player gets the converted file before the work is filed, because the filing step
            // reads the length from the player.
            avplayer->replaceCurrentItem(plat::MediaPlayer::itemForFile(comperessedFilePath));
            const bool filed = doModifyRecordTrackAfterCompressed();
            zetNoWatchEventObj(audioConverter.get());
            audioConverter.reset();
            if (!filed)
                return;
            if (s_mode == ActivityMode) {
                // An activity also needs an MP3. It is made from the raw file, so the folder of
                // takes is not emptied yet, the dialog stays open and isCompressed waits.
                toMp3Step();
                return;
            }
            setSession(kCategoryPlayback);
            dismissCompressAlert();
            isCompressed = true;
            if (isFromBottom || s_mode == ActivityMode)
                setBackgroundButtonEnabled(true);
            continueAfterConversion();
        } else if (audioConverter->outputFormat() == AudioConverter::kAudioFormatMPEG4AAC) {
            avplayer->replaceCurrentItem(plat::MediaPlayer::itemForFile(comperessedFilePath));
            zetNoWatchEventObj(audioConverter.get());
            audioConverter.reset();
            setSession(kCategoryPlayback);
            dismissCompressAlert();
            if (!doModifyRecordTrackAfterCompressed())
                return;
            // The takes go only once the work is filed.
            RingSystemKit::resetTmpRecordCache();
            // From now on doCompressDIY lets its callers through, so the same work is not
            // converted a second time.
            isCompressed = true;
            continueAfterConversion();
        }
    });
}

void PageRingDIY::startPassTwo()
{
    zetNoWatchEventObj(audioConverter.get());
    audioConverter.reset();
    // A cancel between the two passes is honoured.
    if (!_compressAlert)
        return;
    // Both the format and the target path come from chooseOutput, so they match each other and the
    // kind of work.
    audioConverter = AudioConverter::initWithSourceURL_Format_DestinationURL(
        QUrl::fromLocalFile(rawFile()), comperessedMediaType, QUrl::fromLocalFile(comperessedFilePath));
    zetWatchEventObj(audioConverter.get());
    audioConverter->startConvertAsync();
}

void PageRingDIY::conversionFailed()
{
    QFile::remove(comperessedFilePath);
    // Read before the converter is released below, as it alone knows whether it was cancelled.
    const bool cancelled = audioConverter && audioConverter->isCancelled();
    zetNoWatchEventObj(audioConverter.get());
    audioConverter.reset();
    setSession(kCategoryPlayback);
    // A failure closes the dialog and says so; a cancel has closed it already.
    if (!cancelled) {
        dismissCompressAlert();
        enterPhase(PhaseRecordDone);
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声压缩失败，请重试"), QString());
        // Nothing of the work is left to save: the way out goes on.
        continueWayOut();
    }
}

void PageRingDIY::dismissCompressAlert()
{
    if (_compressAlert)
        _compressAlert->dismissAnimated(true);
    _compressAlert = nullptr;
}

void PageRingDIY::Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*, const QString&, int tag)
{
    // Tag 0 is the one given to the compression dialog. Other upload dialogs are not handled here.
    if (tag != 0)
        return;
    // A cleared dialog is the sign of a cancel: the delayed start in doCompressDIY, startPassTwo
    // and the MP3 answer all test it. After that both the encoder and the converter are told to
    // stop, since the cancel may come in either stage.
    _compressAlert = nullptr;
    RingMp3Encoder::stop_tomp3 = true;
    if (audioConverter)
        audioConverter->stopConvert();
    // What the conversion had made of the work goes (an activity work's file
    // before its MP3 step); the work keeps its name and is converted afresh at
    // the next finish.
    discardFiles(_curSelTrk);
    enterPhase(PhaseRecordDone);
    // Nothing of the work is left to save: the way out goes on.
    continueWayOut();
}

void PageRingDIY::toMp3Step()
{
    // A cancel leaves this flag set for the whole process. Without clearing it, the new run would
    // stop before its first block.
    RingMp3Encoder::stop_tomp3 = false;
    const QString mp3 = RingSystemKit::cachePathWithDirectory_File(QString(), RingSystemKit::kMp3FileName);
    // The encoder's answer is for the work it was started for, while its dialog shows.
    RingMp3Encoder::toMp3_mp3FilePath_progress_success_fail(
        this, rawFile(), mp3,
        [this](double p) {
            // The first pass and a fifth of the second share are behind. With 0.38 and 0.62 the
            // step starts at 0.504, stands at 0.752 halfway and ends at 1.
            if (_compressAlert)
                _compressAlert->setProValue(progressRawRate + progressCompressRate * 0.2 + p * progressCompressRate * 0.8);
        },
        [this, work = _curSelTrk] {
            if (work != _curSelTrk || !_compressAlert)
                return;
            setSession(kCategoryPlayback);
            dismissCompressAlert();
            if (!doModifyRecordTrackToMp3AfterCompressed())
                return;
            // The MP3 has been made from the raw file and filed, so the takes are no longer
            // needed.
            RingSystemKit::resetTmpRecordCache();
            isCompressed = true;
            continueAfterConversion();
        },
        [this, work = _curSelTrk] {
            // By now the page holds another work, whose session and files are not this answer's
            // business.
            if (work != _curSelTrk)
                return;
            QFile::remove(comperessedFilePath);
            setSession(kCategoryPlayback);
            // The encoder reports a cancel as a failure too. The cancel has already closed the
            // dialog, changed the phase and removed the files, so only a failure with the dialog
            // open goes on here.
            if (_compressAlert) {
                dismissCompressAlert();
                enterPhase(PhaseRecordDone);
                discardFiles(_curSelTrk);
                showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声压缩失败，请重试"), QString());
                continueWayOut();
            }
        });
}

namespace {

// A work keeps the play times of its background. One the background has none
// of (a song of the phone, a linked track), and both of a work without
// background, are the converted file's, so that every work has its length.
void takeFileLength(TrackInfo& work, const TrackInfoPtr& background, double seconds)
{
    // A background time of "40" is kept. With "0", an empty text or something that is no number,
    // the file's length is used: 12.5 s is stored as "12.500000". The two times are judged
    // separately.
    const bool own = !background || background->trkID == PageRingDIY::kNoBackgroundID;
    const auto lacks = [own](const QString& time) { return own || RecordValue::toReal(time).value_or(0) <= 0; };
    const QString length = QString::asprintf("%lf", seconds);
    if (lacks(background ? background->m4rplaytime : QString()))
        work.m4rplaytime = length;
    if (lacks(background ? background->mp3playtime : QString()))
        work.mp3playtime = length;
}

} // namespace

bool PageRingDIY::doModifyRecordTrackAfterCompressed()
{
    const QString name = _curRecordCustomName.value_or(_curSelTrk->trkName);
    // The name goes with the record id, so two works of the same name do not meet. An empty result
    // means that the file could not be stored.
    const QString path = DownUtil::doMoveRecordFile_newFileName_recordID(comperessedFilePath, name, _curSelTrk->trkRecordID);
    if (path.isEmpty()) {
        // The way out that waited for this work is dropped, so the user stays in the studio.
        _afterSave = nullptr;
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("压缩后的文件移动失败"), QString());
        return false;
    }
    _curSelTrk->trkName = name;
    _curSelTrk->targetFilePath = path;
    // Whole kilobytes, rounded down: 1536 bytes count as 1.
    const qint64 k = FileDateUtil::getFileSizeWithPath(path) / 1024;
    _curSelTrk->ringm4rsize = QString::number(k);
    _curSelTrk->trkSize = float(k);
    takeFileLength(*_curSelTrk, _trk, avplayer->duration().seconds());
    // Filed as the kind the studio converted it for, also when another page
    // (a binding that replaces the takes) has changed the program's category.
    if (_curSetupCategory != 3) {
        // Kinds 1 and 2 are listed on the device as soon as they are converted, so leaving asks
        // nothing more. A kind 3 work is listed later, when it is saved or kept as a draft.
        LocalRecordManager::doAddTrkDIY(_curSelTrk);
        workSettled();
    }
    return true;
}

bool PageRingDIY::doModifyRecordTrackToMp3AfterCompressed()
{
    const QString name = _curRecordCustomName.value_or(_curSelTrk->trkName);
    const QString mp3 = RingSystemKit::cachePathWithDirectory_File(QString(), RingSystemKit::kMp3FileName);
    const QString path = DownUtil::doMoveRecordFile_newFileName_recordID(mp3, name, _curSelTrk->trkRecordID);
    if (path.isEmpty()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("压缩后的文件移动失败"), QString());
        return false;
    }
    // targetFilePath still leads to the A-law file. The work now has two files, and discardFiles
    // removes both.
    _curSelTrk->targetMp3FilePath = path;
    _curSelTrk->trkName = name;
    if (_trk && _trk->trkID == kNoBackgroundID)
        _curSelTrk->ringm4rsize = QString::number(FileDateUtil::getFileSizeWithPath(path) / 1024);
    takeFileLength(*_curSelTrk, _trk, avplayer->duration().seconds());
    return true;
}

void PageRingDIY::continueAfterConversion()
{
    // A way out that is waiting goes before the usual next steps: the user has already left, so no
    // sheet or upload question may appear.
    if (_afterSave) {
        // Finished for a way out: a work listed when filed leaves nothing to
        // ask, a named activity work is kept.
        keepActivityWork();
        if (waitsForName())
            doSaveRecordFile();
        else
            continueWayOut();
        return;
    }
    if (s_mode == ActivityMode) {
        // As a rule this returns false after showing the upload question, and the step handed over
        // runs once the upload has succeeded. Only a work uploaded before goes straight on.
        if (doCompressAndUploadDIY([this] { onUploadActiviyFinished(); }))
            onUploadActiviyFinished();
    } else if (isFromShare) {
        plat::MainThread::post(this, [this] { doOpenUploadSheet(); });
    } else {
        doOpenSheet();
    }
}

// ---------------------------------------------------------------- gate and upload

bool PageRingDIY::doCompressAndUploadDIY(std::function<void()> step)
{
    // The step is stored before anything is started, since handleUpload runs it later. A setting
    // method passes itself: the first time it starts the upload and gets false, the second time it
    // finds the work uploaded, gets true and goes on to the setting.
    _actionCallback = forWork(std::move(step));
    if (!doCompressDIY())
        return false;
    // Kinds 1 and 2 are set on the phone from the file, so they need no upload.
    if (_curSetupCategory != 3)
        return true;
    if (s_mode != ActivityMode && !SPProc::SP()->onUpload(_curSelTrk))
        return false;
    return doUploadDIY();
}

bool PageRingDIY::doUploadDIY()
{
    if (isUploaded)
        return true;
    if (s_mode == ActivityMode) {
        showQuestion(kTagActivityUpload, QStringLiteral("是否将铃声上传到活动作品区？"));
        return false;
    }
    doUploadCrbt();
    return false;
}

void PageRingDIY::handleUpload(const plat::Notification& note)
{
    // A notification without an operation, or with one of another class, gives null here and is
    // ignored.
    const auto upload = std::dynamic_pointer_cast<CRBTUpload>(
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>());
    if (!upload)
        return;
    const TrackInfoPtr work = upload->trk();
    const bool uploaded = upload->state() == CRBTOperation::StateSucceeded;
    // An uploaded activity work waits no more on the device.
    if (uploaded && work && work->isActivity) {
        LocalRecordManager::doRmTrkDIY(work->trkRecordID);
        discardFiles(work);
    }
    // An upload of a work the studio left ends for that work alone.
    if (!onScreen(work))
        return;
    enterPhase(PhaseRecordDone);
    if (uploaded) {
        // Set before the step is posted. The step asks doUploadDIY again and would otherwise start
        // a second upload.
        isUploaded = true;
        // A ring-back tone work is settled once it has its place, not by its upload.
        if (work->isActivity)
            workSettled();
        // 取消 on the upload's dialog ended the setting picked; an activity
        // work asked for its upload alone.
        if (_actionCallback && (work->isActivity || !upload->settingEnded()))
            plat::MainThread::post(this, [step = _actionCallback] { step(); });
    } else if (upload->state() == CRBTOperation::StateFailed) {
        const QString msg = upload->resultMsg();
        showNormAlert_message_btnTitle(QStringLiteral("提示"), msg.isEmpty() ? QStringLiteral("上传失败，请稍后再试") : msg,
                                       QString());
    }
}

void PageRingDIY::handleSetting(const plat::Notification& note)
{
    const auto setting = std::dynamic_pointer_cast<CRBTSetting>(
        note.userInfo.value_or(QVariantMap()).value(CRBTManager::kCRBTKeyOperation).value<CRBTOperationPtr>());
    const SetCrbtInfoPtr info = setting ? setting->crbtInfo() : nullptr;
    // A setting of a work the studio left shows nothing over the studio's new work.
    if (info && !(onScreen(_curSelTrk) && info->trkRecordID == _curSelTrk->trkRecordID)) {
        if (setting->state() != CRBTOperation::StateStarting)
            unlockView();
        // The work the save question asks about took its place meanwhile:
        // nothing of it is left to save, and the way out goes on.
        if (_saveDialog && _curSelTrk && info->trkRecordID == _curSelTrk->trkRecordID && canLeave()) {
            // The pointer is emptied before the dialog goes, so that nothing reached from there
            // still finds a question open. Then the work is settled, and only after that does the
            // way out run.
            std::exchange(_saveDialog, nullptr)->dismissAnimated(false);
            workSettled();
            continueWayOut();
        }
        return;
    }
    // The base page handles the setting of the work on screen, and also notes that carry no
    // setting information.
    PageBase::handleSetCRBT(note);
}

void PageRingDIY::onUploadActiviyFinished()
{
    Global::setFlagWithUploadChanged(true);
    popBackStudio();
    showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("上传成功"), QString());
}

void PageRingDIY::doOpenUploadSheet()
{
    if (!_curSelTrk)
        return;
    // The page stays locked until CMDCallback_data_cmd answers, so the same work cannot be sent
    // twice meanwhile.
    lockWholeView();
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在上传中..."), false);
    // The page's text goes into the query as one escaped component.
    const QString data = QString::fromLatin1(QUrl::toPercentEncoding(Global::getTmpArgs().toString()));
    const QString address = QStringLiteral("%1/weixinclient/fileupload.htm?type=glimtone&uid=%2&data=%3")
                                .arg(plat::Settings::address(QStringLiteral("sharehost")),
                                     QString::number(Global::getCurrentPUID()), data);
    // Kept apart from _curSelTrk, which may already be another work, or none, when the answer
    // comes.
    greetingWork = _curSelTrk;
    greetingUpload = CMDs::CMD_do_upload_url_signature_policy_filePath(this, address, QString(), QString(),
                                                                       _curSelTrk->targetFilePath);
}

void PageRingDIY::CMDCallback_data_cmd(CMDHelper*, const QVariant& data, const QString& cmd)
{
    // Unlocked before the command is looked at, so that no answer leaves the page locked.
    unlockView();
    if (cmd != QStringLiteral("do_upload"))
        return;
    const QVariantMap reply = data.toMap();
    // The page gets its greeting; a studio that holds another work by now
    // stays as it is.
    const bool own = onScreen(std::exchange(greetingWork, nullptr));
    if (reply.value(QStringLiteral("code")).toInt() == 1) {
        const QVariant greeting = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("greetingid"));
        plat::NotificationCenter::defaultCenter()->postNotification(QStringLiteral("share_upload_complate"), this,
                                                   QVariantMap{{QStringLiteral("object"), greeting}});
        if (!own)
            return;
        // Sent to the page as its greeting, the work has its place.
        workSettled();
        // The work was settled just before, so this way out finds nothing to save and asks
        // nothing.
        popBackStudio();
    } else if (own) {
        showNormAlert_message_btnTitle(QStringLiteral("错误"), reply.value(QStringLiteral("msg")).toString(), QString());
    }
}

// ---------------------------------------------------------------- the action sheet and set actions

void PageRingDIY::doOpenSheet()
{
    // When SPProc returns false the sheet does not open now. The action handed over opens it again
    // later, but only if the page still shows this work.
    if (!SPProc::SP()->onDIYOpenSheet_target_action_context(
            _curSelTrk, plat::Action(this, forWork([this] { doOpenSheet(); })), QVariant()))
        return;
    QStringList buttons;
    if (Global::isEditRingtoneState()) {
        buttons << QStringLiteral("确认更换");
    } else {
        Global::trackPageview(QStringLiteral("高级Diy设置/设置选择"));
        if (_curSetupCategory == 1)
            buttons << QStringLiteral("设为电话铃声") << QStringLiteral("联系人铃声");
        else if (_curSetupCategory == 2)
            buttons << QStringLiteral("设为短信铃声") << QStringLiteral("联系人铃声");
        else if (_curSetupCategory == 3)
            buttons << QStringLiteral("设为默认%1").arg(kCrbt) << QStringLiteral("联系人%1").arg(kCrbt);
    }
    auto* sheet = new ZETActionSheet(QString(), this, QStringLiteral("取消"), buttons);
    sheet->show();
}

void PageRingDIY::actionSheet_clickedButtonTitle(QObject*, const QString& title)
{
    // The work may have been let go while the sheet was open. The titles below are compared as
    // text, so they must be the same as those doOpenSheet adds.
    if (!_curSelTrk)
        return;
    if (title == QStringLiteral("设为电话铃声")) {
        showQuestion(kTagCallRing, QStringLiteral("是否将'%1'设置为您的默认来电铃声?").arg(_curSelTrk->trkName));
    } else if (title == QStringLiteral("设为短信铃声")) {
        showQuestion(kTagMsgRing, QStringLiteral("是否将'%1'设置为您的默认短信铃声?").arg(_curSelTrk->trkName));
    } else if (title == QStringLiteral("设为默认%1").arg(kCrbt)) {
        showQuestion(kTagClRing, QStringLiteral("是否将'%1'设置为您的默认%2?").arg(_curSelTrk->trkName, kCrbt));
    } else if (title == QStringLiteral("联系人铃声") || title == QStringLiteral("联系人%1").arg(kCrbt)) {
        Global::trackPageview(QStringLiteral("高级Diy设置/设置选择/为TA人"));
        doSetContactDelay();
    } else if (title == QStringLiteral("确认更换")) {
        doChangeRingtone();
    }
}

void PageRingDIY::normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag)
{
    // The answer is told by the button's title, so it must match the one showQuestion gives to its
    // right to consent. Closing the alert in another way counts as no.
    const bool yes = title == QStringLiteral("是");
    switch (tag) {
    case kTagCallRing:
        if (yes)
            doSetCallRingInner();
        return;
    case kTagMsgRing:
        if (yes)
            doSetMsgRingInner();
        return;
    case kTagClRing:
        if (yes)
            doSetClRingDelay();
        return;
    case kTagRedo:
        if (yes) {
            _recordTimeSpace.clear();
            // The first phase runs reset, which removes the takes and keeps a finished activity
            // work in the drafts.
            enterPhase(PhaseInitial);
        }
        return;
    case kTagActivityUpload:
        if (yes)
            doUploadCrbt();
        return;
    case kTagReturnToApp:
        popBackWithChoice(yes);
        return;
    case kTagRestart:
        if (yes)
            Global::doRestartSpringBoard();
        else
            trackChimLorup_action(restartToneName, QStringLiteral("成功暂不重启"));
        return;
    default:
        PageBase::normAlertView_clickedButtonWithTitle_tag(alert, title, tag);
    }
}

void PageRingDIY::doSetCallRingInner()
{
    // The method passes itself on as the step, tied to the present work. After a delay it runs
    // again from the top, and the checks that were passed before let it through.
    const auto step = forWork([this] { doSetCallRingInner(); });
    if (!SPProc::SP()->onDIYSetDefault_target_action_context(_curSelTrk, plat::Action(this, step), QVariant()))
        return;
    if (!doCompressAndUploadDIY(step))
        return;
    if (_curSelTrk && !_curSelTrk->targetFilePath.isEmpty()) {
        int result = RingtonesManager::setAsRingtone_trkID_recordID_displayName(
            _curSelTrk->targetFilePath, qint32(_curSelTrk->trkID), _curSelTrk->trkRecordID, _curSelTrk->trkName);
        // The file is first added as a ringtone, and it is made the default only when that
        // returned 6. The second result replaces the first, so the success branch below stands for
        // both.
        if (result == 6)
            result = RingtonesManager::setDefaultRingtone();
        if (result == 6) {
            Global::setRingtoneSetState(1);
            clearRecordCaches();
            if (IRootPage* root = hub()) {
                if (root->isControllerExist(QStringLiteral("RingListController")))
                    root->popToRingList();
                else if (root->isControllerExist(QStringLiteral("LibHomeController")))
                    root->popToLibHome();
            }
            _curSelTrk.reset();
        } else if (Global::isDebVersion()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声设置失败"), QString());
        } else {
            showLoading_noticeDetail_autoHidde(false, QStringLiteral("铃声设置失败"), true);
            delayGotoInstallDebHome();
        }
    }
    _curRecordCustomName.reset();
    if (IPush* stack = IPush::_push())
        stack->doPopToRootViewControllerAnimated(true);
}

void PageRingDIY::doSetMsgRingInner()
{
    const auto step = forWork([this] { doSetMsgRingInner(); });
    if (!SPProc::SP()->onDIYSetDefault_target_action_context(_curSelTrk, plat::Action(this, step), QVariant()))
        return;
    // The path is tested as well, because without a converted file there is nothing to install.
    if (!doCompressAndUploadDIY(step) || !_curSelTrk || _curSelTrk->targetFilePath.isEmpty())
        return;
    int result = RingtonesManager::setAsRingtone_trkID_recordID_displayName(
        _curSelTrk->targetFilePath, qint32(_curSelTrk->trkID), _curSelTrk->trkRecordID, _curSelTrk->trkName);
    if (result == 6)
        result = RingtonesManager::setDefaultRingtoneOnMsg();
    if (result == 6) {
        Global::setRingtoneSetState(3);
        clearRecordCaches();
        // The name is kept for the answer to the restart question, since the work is let go on the
        // next line.
        restartToneName = _curSelTrk->trkName;
        _curSelTrk.reset();
        IRootPage* root = hub();
        if (root && root->isControllerExist(QStringLiteral("RingListController"))) {
            root->popToRingList();
        } else if (root && root->isControllerExist(QStringLiteral("LibHomeController"))) {
            root->popToLibHome();
        } else {
            // No list lies under the studio to tell it when it shows again.
            Global::setRingtoneSetState(0);
            showQuestion(kTagRestart, QStringLiteral("铃声设置成功！是否立即进行桌面刷新生效该条铃声？"));
        }
    } else if (Global::isDebVersion()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("铃声设置失败"), QString());
    } else {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("铃声设置失败"), true);
        delayGotoInstallDebHome();
    }
}

void PageRingDIY::doSetClRingDelay()
{
    if (Global::getCurrentSetupCategory() == 3) {
        // The step is stored before the list is asked for, so that it is there when the list
        // arrives. Other categories need no list and go on directly.
        _actionColorListCallback = forWork([this] { doSetClRingInner(); });
        CRBTManager::instance()->doGetColorRingList(1);
    } else {
        doSetClRingInner();
    }
}

void PageRingDIY::doSetClRingInner()
{
    const auto step = forWork([this] { doSetClRingInner(); });
    if (!SPProc::SP()->onDIYSetDefault_target_action_context(_curSelTrk, plat::Action(this, step), QVariant()))
        return;
    CRBTManager* manager = CRBTManager::instance();
    // When a contact's tone is being edited, three things are checked in turn: the contact exists,
    // has a number and may be given a tone. Each failure ends with its own message, before any
    // conversion or upload is started.
    if (Global::isEditRingtoneState() && Global::getSelRecoID() != -1) {
        const ABContactPtr contact = ContactData::getContactWithRecoID(Global::getSelRecoID());
        if (!contact) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("查无此联系人"), QString());
            return;
        }
        if (ContactData::getAllPhoneNumbersWithContact(contact).isEmpty()) {
            showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("该联系人未设置号码"), QString());
            return;
        }
        if (!manager->canContactSetCRBT(contact)) {
            manager->crbtCannotSettingVerifyingContactColorRingAlert();
            return;
        }
        if (doCompressAndUploadDIY(step))
            SPProc::SP()->setContactCRBT_contacts(_curSelTrk, {contact});
        return;
    }
    // A null contact asks about the default tone. This check too comes before the upload.
    if (!manager->canContactSetCRBT(nullptr)) {
        manager->crbtCannotSettingVerifyingDefaultColorRingAlert();
        return;
    }
    if (doCompressAndUploadDIY(step))
        SPProc::SP()->setCRBT(_curSelTrk);
}

void PageRingDIY::doSetContactDelay()
{
    if (Global::getCurrentSetupCategory() != 3) {
        doSetContactInner();
        return;
    }
    const auto user = Global::getUserInfo();
    // Checked before the list is fetched. With istruemobile at 1, missing spinfo is treated like
    // an isothercrbt other than 1, and the setting is refused.
    if (user && user->istruemobile() == 1 && (!user->spinfo() || user->spinfo()->isothercrbt() != 1)) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("您所在的省份暂不支持联系人彩铃设置"), QString());
        return;
    }
    _actionColorListCallback = forWork([this] { doSetContactInner(); });
    CRBTManager::instance()->doGetColorRingList(1);
}

void PageRingDIY::doSetContactInner()
{
    const auto step = forWork([this] { doSetContactInner(); });
    if (!SPProc::SP()->onDIYSetContact_target_action_context(_curSelTrk, plat::Action(this, step), QVariant()))
        return;
    if (!doCompressAndUploadDIY(step))
        return;
    if (IRootPage* root = hub())
        root->gotoContactView(_curSelTrk);
    // This removes the takes and empties the player. The work handed to the contact page has its
    // file elsewhere, so it is not affected.
    clearRecordCaches();
}

void PageRingDIY::doChangeRingtone()
{
    // The friends' template editor: the work becomes the tone of the template
    // shown there (the user's own, or a friend's).
    if (!SPProc::SP()->onDIYChangeRingtone_target_action_context(
            _curSelTrk, plat::Action(this, forWork([this] { doChangeRingtone(); })), QVariant()))
        return;
    if (!_curSelTrk)
        return;
    const int category = _curSetupCategory;
    if (category == 3) {
        doSetClRingDelay();
        return;
    }
    if (category != 1 && category != 2)
        return;
    const bool sms = category == 2;
    const bool own = Global::getSelRecoID() == -1;
    int state = 0;
    if (own) {
        int result = RingtonesManager::setAsRingtone_trkID_recordID_displayName(
            _curSelTrk->targetFilePath, qint32(_curSelTrk->trkID), _curSelTrk->trkRecordID, _curSelTrk->trkName);
        if (result == RingtonesManager::kSuccess)
            result = sms ? RingtonesManager::setDefaultRingtoneOnMsg() : RingtonesManager::setDefaultRingtone();
        // The state tells both the kind and the outcome: 1 and 2 are success and failure for
        // calls, 3 and 4 the same for messages. The branch below uses the same numbers.
        state = sms ? (result == RingtonesManager::kSuccess ? 3 : 4) : (result == RingtonesManager::kSuccess ? 1 : 2);
    } else {
        // A friend no longer in the address book makes an empty list: the setting fails.
        QList<ABContactPtr> contacts;
        if (const ABContactPtr contact = ContactData::getContactWithRecoID(Global::getSelRecoID()))
            contacts << contact;
        RingtoneSet* set = RingtoneSet::shared();
        state = sms ? (set->doSetMessagetone_trk_isUpdate(contacts, _curSelTrk, true) ? 3 : 4)
                    : (set->doSetRingtone_trk_isUpdate(contacts, _curSelTrk, true) ? 1 : 2);
    }
    Global::setRingtoneSetState(state);
    // The friend's page tells the outcome when it shows again.
    if (IPush* stack = IPush::_push())
        if (plat::ViewController* detail = hub() ? hub()->getFriendDetail() : nullptr)
            stack->doPopToViewController_animated(detail, true);
    if (own)
        PlayUtil::stop();
    DownList::instance()->clearAllDownTrks();
    clearAll();
}

// ---------------------------------------------------------------- leaving

void PageRingDIY::popBackStudio()
{
    // The program was opened from another application, so the user is asked first. Staying removes
    // the stored id and calls this method again, which then goes on to the end of the work.
    if (!plat::UserDefaults::stringValue(Global::kSourceAppIdKey).isEmpty()) {
        showQuestion(kTagReturnToApp, QStringLiteral("是否继续体验%1的其它功能？").arg(kCrbt));
        return;
    }
    // The DIY tab does not take back the takes of a pushed studio: they are
    // finished and offered for saving, as a new binding would.
    endWorkThen([this] { leave(); }, true);
}

void PageRingDIY::keepActivityWork()
{
    // An activity work named and converted but not uploaded goes to the
    // drafts, once, so that a work deleted there later is not filed again.
    // The work's own kind counts: a binding sets the next studio's mode
    // before it ends the work of the last one.
    if (!_curSelTrk || !_curSelTrk->isActivity || !isCompressed || isUploaded)
        return;
    LocalRecordManager::doAddTrkDIY(_curSelTrk);
    workSettled();
    // With this flag cleared, a further call returns at the first test, so the work is filed a
    // single time.
    isCompressed = false;
}

bool PageRingDIY::namingOpen() const
{
    return _namingDialog && _namingDialog->isVisible();
}

void PageRingDIY::workSettled()
{
    // Listed on the device or uploaded to its activity: nothing of the work is
    // left to save, whichever way the studio is left from now on.
    _curRecordCustomName.reset();
}

void PageRingDIY::endWork()
{
    // What the work has running acts for it alone; what it had open on
    // screen the interruption that ended it has closed.
    _workEnded = true;
    IPush::endWork(this);
    // The controller that lies below the picker becomes the top one, which takes the picker away
    // together with the list or cutter opened from it.
    if (IPush* stack = IPush::_push())
        if (plat::ViewController* below = stack->findControllerBefore(QStringLiteral("SelMusicViewController")))
            stack->doPopToViewController_animated(below, false);
    // Its setting's prompt and pages and its upload's dialog go too, nothing
    // sent; an upload or setting under way finishes for the work alone.
    if (_curSelTrk) {
        SPProc::SP()->workEnded(_curSelTrk);
        if (IRootPage* root = hub())
            root->endPagesOfWork(_curSelTrk);
        if (const auto upload = std::dynamic_pointer_cast<CRBTUpload>(
                CRBTManager::instance()->registeredOperation(CRBTManager::kOperUpload));
            upload && upload->trk() == _curSelTrk)
            upload->closeDialog();
    }
    keepActivityWork();
}

bool PageRingDIY::onScreen(const TrackInfoPtr& work) const
{
    // The second test is needed because a work can stay in _curSelTrk for some time after endWork.
    // A null work is not on screen either.
    return work && work == _curSelTrk && !_workEnded;
}

std::function<void()> PageRingDIY::forWork(std::function<void()> step) const
{
    // The work held at this moment is stored in the step and compared when it runs. A step made
    // while there is no work is therefore not carried out, and one of an earlier work does nothing
    // to the next.
    return [this, work = _curSelTrk, step = std::move(step)] {
        if (onScreen(work))
            step();
    };
}

void PageRingDIY::discardFiles(const TrackInfoPtr& work)
{
    if (!work || work->targetFilePath.isEmpty())
        return;
    QFile::remove(work->targetFilePath);
    // Only an activity work has an MP3 beside it.
    if (!work->targetMp3FilePath.isEmpty())
        QFile::remove(work->targetMp3FilePath);
    // rmdir takes away only an empty folder, so one that still holds something stays. The test for
    // an empty path above matters here too: an empty path would lead to the current directory.
    QDir().rmdir(QFileInfo(work->targetFilePath).absolutePath());
}

void PageRingDIY::leave()
{
    if (importing)
        endImport();
    PageBase::popBack();
    // The page has left the stack by now. What it still had in download or in the player is
    // stopped afterwards, so nothing goes on in the background.
    DownList::instance()->clearAllDownTrks();
    clearAll();
}

void PageRingDIY::doSaveRecordFile()
{
    // Asked once: the question on screen answers for whoever asks again (a link).
    if (_saveDialog)
        return;
    auto* dialog = new InputAlertView(QStringLiteral("保存已录制的文件"), this, QStringLiteral("否"), QStringLiteral("是"));
    // Both input dialogs answer to the same callback. This name tells the save question from the
    // naming dialog.
    dialog->setObjectName(QStringLiteral("saveDialog"));
    _saveDialog = dialog;
    dialog->show();
    if (plat::TextField* field = dialog->txtField()) {
        field->setText(_curRecordCustomName.value_or(QString()));
        field->setPlaceholder(_curRecordCustomName.value_or(QString()));
    }
}

namespace {

// A ring-back tone work uploaded has taken its place once the library lists it.
bool hasPlaceInLibrary(const TrackInfoPtr& work)
{
    // Without isPersonalCRBT the work cannot be in the library, whatever its id is.
    if (!work->isPersonalCRBT)
        return false;
    const QList<TrackInfoPtr>& tones = CRBTManager::instance()->diyColorRingList();
    return std::any_of(tones.begin(), tones.end(), [&work](const TrackInfoPtr& t) { return t->trkID == work->trkID; });
}

} // namespace

bool PageRingDIY::holdsTakesOnly() const
{
    return !_curSelTrk && !recordTracks.isEmpty();
}

bool PageRingDIY::canLeave() const
{
    // A work without its file (its conversion cancelled or failed) has nothing to save.
    return !_curSelTrk || !_curRecordCustomName || !QFile::exists(_curSelTrk->targetFilePath)
           || hasPlaceInLibrary(_curSelTrk);
}

bool PageRingDIY::waitsForName() const
{
    // A ring-back tone work is listed only once it is saved; the other kinds
    // are listed when filed, activity works go their own way.
    return s_mode != ActivityMode && _curSetupCategory == 3 && !canLeave();
}

QString PageRingDIY::proposedActivityName() const
{
    return LocalRecordManager::defaultNewDiyName_trkID_isCrbt(
        QStringLiteral("DIY-%1").arg(_trk ? _trk->trkName : QString()), _trk ? _trk->trkID : 0, false);
}

void PageRingDIY::doSaveRecordFileThen(std::function<void()> next)
{
    // With false, plain takes that are not recording stay as they are and do not hold up the way
    // out. Activity takes are finished either way.
    endWorkThen(std::move(next), false);
}

void PageRingDIY::doSaveRecordFileThenBind(std::function<void()> bind)
{
    endWorkThen(std::move(bind), true);
}

// Ends the present work and then runs next: at once if nothing is left to do, otherwise from
// _afterSave when the conversion or the save question is over. A cancelled or failed conversion
// also lets it run. If the file cannot be stored, next is dropped and the page stays.
void PageRingDIY::endWorkThen(std::function<void()> next, bool takesReplaced)
{
    // An empty function could not be called, and stored in _afterSave it would look as if nobody
    // were waiting.
    if (!next)
        next = [] {};
    // A later way out (a link), while the question or the conversion runs, takes the place of the earlier one.
    if (_afterSave) {
        _afterSave = std::move(next);
        return;
    }
    // An activity work still being named goes on as a take does (below);
    // its naming dialog closes with the work.
    const bool naming = s_mode == ActivityMode && _curSelTrk && namingOpen();
    // The naming dialog closes with the work: kept, it takes the program's name.
    if (_namingDialog)
        _namingDialog->dismissAnimated(false);
    // naming was read above, before the dialog was closed, because namingOpen would say no from
    // here on.
    endWork();
    // The help and the volume panel go with the studio; a first visit's help
    // comes with the binding that follows.
    if (isViewLoaded()) {
        viewHelp->setHidden(true);
        viewVolume->setHidden(true);
    }
    // An activity take not yet made a work, or a work not yet named, is
    // finished and kept under 作品 with the name the program gives an
    // unnamed work; a work already begun stops where it is. Other takes that
    // a binding replaces are finished into a work offered for saving.
    const bool takes = !_curSelTrk && (isRecording() || !recordTracks.isEmpty());
    // An activity work counts here when its naming dialog was open, or when takes exist that are
    // not a work yet. A work already named is left to keepActivityWork, which endWork has called.
    const bool activityTake = naming || (s_mode == ActivityMode && takes);
    const bool replacedTakes = takesReplaced && takes;
    if (s_mode == ActivityMode && !activityTake)
        stopEverything();
    // With a name in place doCompressDIY starts to convert at once instead of asking a user who is
    // on the way out.
    if (activityTake)
        _curRecordCustomName = proposedActivityName();
    // An open compression dialog means a conversion is running. It is only waited for: next is
    // stored, and unless a take also needs finishing, neither branch below starts anything.
    const bool finishing = isRecording() || _compressAlert || activityTake || replacedTakes;
    if (!finishing && !waitsForName()) {
        next();
        return;
    }
    // Stored before the finish or the question begins, as both look here when they end to see
    // whether to go on.
    _afterSave = std::move(next);
    if (isRecording() || activityTake || replacedTakes)
        btnBottomRight_Click();
    else if (!finishing)
        doSaveRecordFile();
}

void PageRingDIY::continueWayOut()
{
    // The member is emptied before the call, so next runs once and may itself start another way
    // out.
    if (_afterSave)
        std::exchange(_afterSave, nullptr)();
}

void PageRingDIY::inputAlertView_clickedButtonWithTitle(InputAlertView* alert, const QString& title)
{
    const QString text = alert && alert->txtField() ? alert->txtField()->text().trimmed() : QString();
    if (alert && alert->objectName() == QStringLiteral("saveDialog")) {
        // Cleared first, so that the question can be asked again if storing the file under the new
        // name fails.
        _saveDialog = nullptr;
        // The file is renamed only for a yes with a text that is new. An empty field keeps the old
        // name and still saves the work.
        if (title == QStringLiteral("是") && _curSelTrk && !text.isEmpty() && text != _curRecordCustomName) {
            const QString folder = Global::getDocumentFile() + QStringLiteral("/Record/") + _curSelTrk->trkRecordID;
            const QString extension = QFileInfo(_curSelTrk->targetFilePath).suffix();
            // Made safe before it names a file; numbered while the name is taken.
            QString name = plat::Paths::safeName(text);
            // Looking for .wav is enough: waitsForName asks this question for kind 3, whose
            // converted file has that ending.
            const auto taken = [&folder](const QString& candidate) {
                return QFileInfo::exists(folder + u'/' + candidate + QStringLiteral(".wav"));
            };
            // If Song is taken, Song(1) to Song(99) are tried in order. When all of them are
            // taken, the brackets hold the day, hour, minute and second instead.
            if (taken(name)) {
                QString free;
                for (int i = 1; i <= 99 && free.isEmpty(); ++i)
                    if (!taken(QStringLiteral("%1(%2)").arg(name).arg(i)))
                        free = QStringLiteral("%1(%2)").arg(name).arg(i);
                name = free.isEmpty() ? QStringLiteral("%1(%2)").arg(name, QDateTime::currentDateTime().toString(QStringLiteral("ddHHmmss")))
                                      : free;
            }
            const QString path = DownUtil::doMoveRecordFile_newFileName_recordID(_curSelTrk->targetFilePath, name,
                                                                                 _curSelTrk->trkRecordID);
            if (path.isEmpty()) {
                // The work and its name are kept, so it can be saved later. The way out is given
                // up and the user stays in the studio.
                _afterSave = nullptr;
                showNormAlert_message_btnTitle(QStringLiteral("提示"), QStringLiteral("文件'%1'保存失败，请重试！").arg(name),
                                               QString());
                return;
            }
            // If both paths are the same, removing the old one would delete the work that was just
            // stored.
            if (path != _curSelTrk->targetFilePath)
                QFile::remove(_curSelTrk->targetFilePath);
            _curSelTrk->targetFilePath = path;
            _curSelTrk->trkName = name;
        }
        // Kept, it is a draft (with its carrier identifier once uploaded);
        // let go, no file of it stays behind out of the person's reach, nor
        // its registration waiting aside at the carrier.
        if (title == QStringLiteral("是") && _curSelTrk) {
            LocalRecordManager::doAddCrbtTrkDIY(_curSelTrk);
        } else {
            UploadWithdrawal::letGo(_curSelTrk);
            discardFiles(_curSelTrk);
            // Its takes and converted copy in the working folder go too.
            RingSystemKit::resetTmpRecordCache();
            RingSystemData::sharedSystemData()->deleteComperessedRing();
        }
        // canLeave takes a missing name as a sign that nothing is left to save, so the question
        // does not come back for this work.
        _curRecordCustomName.reset();
        continueWayOut();
        return;
    }
    // The naming dialog of an activity work.
    if (title != QStringLiteral("确认")) {
        // The work stays without a name, and the next finish opens the naming dialog again.
        _curRecordCustomName.reset();
        return;
    }
    if (text.isEmpty()) {
        auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("铃声名称不能为空"), 0, nullptr, nullptr,
                                        QString(), QStringLiteral("知道了"));
        alert->show();
        return;
    }
    // The text becomes part of a file name, so it is made fit for one before it is stored or
    // passed on.
    _curRecordCustomName = plat::Paths::safeName(text);
    RingSystemData::sharedSystemData()->setTransitData_ForKey(*_curRecordCustomName,
                                                              RingSystemData::RING_TRANSIT_DATA_RING_NAME);
    // Usually this starts the conversion and returns false, and the rest follows from its reports.
    // True means the file was ready, and then the page goes on here.
    if (doCompressDIY())
        continueAfterConversion();
}

void PageRingDIY::popBackWithChoice(bool stay)
{
    if (stay) {
        // The stored id is removed before popBackStudio runs, or that method would ask the same
        // question again.
        plat::UserDefaults::remove(Global::kSourceAppIdKey);
        plat::UserDefaults::remove(Global::kBackUrlKey);
        plat::UserDefaults::synchronize();
        popBackStudio();
        return;
    }
    returnToLaunchingApp();
}

void PageRingDIY::returnToLaunchingApp()
{
    const QString app = plat::UserDefaults::stringValue(Global::kSourceAppIdKey);
    if (app.isEmpty())
        return;
    const QString backUrl = plat::UserDefaults::stringValue(Global::kBackUrlKey);
    // Both values have been read by now. They are removed even if no address is found for the
    // application, so that the user is not asked about it a second time.
    plat::UserDefaults::remove(Global::kSourceAppIdKey);
    plat::UserDefaults::remove(Global::kBackUrlKey);
    plat::UserDefaults::synchronize();
    const QString address = returnAddress(app, backUrl);
    // Only the schemes the program may open go out (the opener refuses the rest).
    if (!address.isEmpty())
        plat::Outside::openUrl(address);
}
