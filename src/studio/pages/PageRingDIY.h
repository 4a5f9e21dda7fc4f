#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/MarketingInfo.h"
#include "core/CMDDelegate.h"
#include "platform/audio/MediaTime.h"
#include "platform/MainThread.h"
#include "playback/DownListDelegate.h"
#include "shell/InputAlertView.h"
#include "shell/PageBase.h"
#include "shell/SetupCategoryHold.h"
#include "shell/UploadAlertView.h"
#include "studio/AudioConverter.h"
#include "studio/AudioMixer.h"
#include "studio/pages/PageRingDIYDelegate.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class UIMaskView;
class SelMusicViewController;
namespace plat {
class AudioRecorder;
class Button;
class ImageView;
class Label;
class MediaPlayer;
class Slider;
class View;
} // namespace plat

// The DIY studio: loads a background (a catalogue ring, a slice of a song of
// the phone's library, or none), plays it, records takes from the
// microphone while it plays, shows the input level and the time, plays the
// mix of background and takes, converts the work behind a cancellable
// dialog, files it and sets or uploads it. One instance per process: the hub
// pushes it and the home page shows it as its DIY tab.
class PageRingDIY : public PageBase,
                    public PageRingDIYDelegate,
                    public DownListDelegate,
                    public UploadAlertViewDelegate,
                    public InputAlertViewDelegate,
                    public CMDDelegate
{
    Q_OBJECT
public:
    enum Mode { ListMode = 0, MarketingMode = 1, CustomMode = 2, ActivityMode = 3 };
    enum Phase { PhaseInitial = 0, PhasePlaying = 1, PhaseRecording = 3, PhaseRecordDone = 4, PhasePlayback = 5 };
    static constexpr qint64 kNoBackgroundID = TrackInfo::kNoBackgroundID;
    static constexpr qint64 kLibrarySliceID = -1996;
    static constexpr qint64 kCustomListID = -1997;
    static constexpr int kMonitorMs = 40;
    static inline const QString kNoBackgroundName = QStringLiteral("无背景音");
    static inline const QString kBackgroundClip = QStringLiteral("bg_music.mp3");
    // Names from outside (links, web pages, the naming dialogs) are cut to this.
    static constexpr int kMaxNameLength = 120;

    explicit PageRingDIY(QObject* parent = nullptr);
    ~PageRingDIY() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;

    // Entry points.
    void bindData(const TrackInfoPtr& trk);
    void bindDataByMarketing(const std::optional<MarketingInfo>& info);
    void bindDataByCustomDiy();
    void bindDataByActivity(const ActivityInfoPtr& activity);
    void bindDataByShare(const TrackInfoPtr& trk);
    void refreshDIYController();

    // For the home page's DIY tab and other pages.
    bool isRecording() const;
    void stopEverything();
    void setIsFromBottom(bool fromBottom) { isFromBottom = fromBottom; }
    // The kind of tone the studio makes while the page stack holds it, no
    // contact's template chosen; what was found goes back when it leaves.
    void holdSetupCategory(int category) { _category.set(category, false); }
    // Only a work made and not yet settled holds the person back: one with
    // its file, neither filed nor in its place in the ring-back tone library.
    bool canLeave() const;
    // Takes recorded and not yet made a work: they stay with the tab.
    bool holdsTakesOnly() const;
    // Every way out of the studio (a tab, the side menu) goes through here:
    // the work ends (what it has open closes, an activity work named is kept
    // under the works), a take or conversion still running is finished as the
    // finish button finishes it, and a work that waits for its name is offered
    // for saving; `next` runs once that is answered, at once when nothing waits.
    void doSaveRecordFileThen(std::function<void()> next);
    // The same for a new binding (a link, another way into the studio), which
    // would replace the takes not yet made a work, as Back from a pushed
    // studio lets them go: they are finished first and offered for saving
    // as a take still recording is.
    void doSaveRecordFileThenBind(std::function<void()> bind);
    void clearFileName() { _curRecordCustomName.reset(); }

    // PageRingDIYDelegate.
    void Callback_doLoadTrack(const TrackInfoPtr& trk) override;
    void Callback_doLoadTrack_startTime_endTime(const TrackInfoPtr& trk, const plat::MediaTime& start,
                                                const plat::MediaTime& end) override;

    // Controls.
    void btnBottomLeft_Click();
    void btnRecord_TouchDown();
    void btnBottomRight_Click();
    void btnRecordRedo_Click();
    void onBtnSelMusicClick();
    void btnHelpClick();
    void btnCloseHelpClick();
    void btnVolumeClick();
    void volumeValueUpdate();
    void volumeSliderDown();
    void volumeSliderUp();
    // Audio route changes (a headset plugged in or out).
    void keepOnPlay();
    void refreshHeadsetStatus();
    void popBackStudio();

    // Results and actions.
    bool doFillRecordTrack();
    QString getRecordTimeStr() const;
    bool doCompressDIY();
    bool doCompressAndUploadDIY(std::function<void()> step);
    bool doUploadDIY();
    void doOpenSheet();
    void doSetCallRingInner();
    void doSetMsgRingInner();
    void doSetClRingDelay();
    void doSetClRingInner();
    void doSetContactDelay();
    void doSetContactInner();
    void doChangeRingtone();
    void onUploadActiviyFinished();
    void doOpenUploadSheet();
    void popBackWithChoice(bool stay);

    // Event bus.
    ZetEventTable zetGetEventCallbacks() override;
    void handleUpload(const plat::Notification& note);
    void handleSetting(const plat::Notification& note);
    void handleAudioConvertEvent(const plat::Notification& note);

    // Callbacks.
    void downList_stateChange(const QList<TrackInfoPtr>& list, const TrackInfoPtr& current) override;
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView* alert, const QString& title,
                                                            int tag) override;
    void inputAlertView_clickedButtonWithTitle(InputAlertView* alert, const QString& title) override;
    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    // The level disc's value for an average power in dBFS.
    static double levelForPower(double power);
    static QString timeToString(double seconds);

    // State (tests read it).
    static int diyMode() { return s_mode; }
    int currentPhase = PhaseInitial;
    TrackInfoPtr _trk;
    QList<std::shared_ptr<AudioMixTrack>> recordTracks;
    QString _recordTimeSpace;
    std::optional<QString> _curRecordCustomName;
    QString comperessedFilePath;
    quint32 comperessedMediaType = 0;
    double progressRawRate = 0;
    double progressCompressRate = 0;
    bool isCompressed = false;
    bool isUploaded = false;
    bool isFromBottom = false;
    bool isFromShare = false;
    float backVolume = 1.0f;
    plat::MediaTime startTimeOfIPod;
    plat::MediaTime endTimeOfIPod;
    plat::MediaPlayer* player() const { return avplayer; }
    plat::AudioRecorder* recorder() const { return audioRecorder; }
    QPointer<UploadAlertView> compressAlert() const { return _compressAlert; }
    // The save question while it is open: it answers for every way out.
    InputAlertView* saveQuestion() const { return _saveDialog; }
    InputAlertView* namingDialog() const { return _namingDialog; }
    std::shared_ptr<AudioConverter> converter() const { return audioConverter; }
    SelMusicViewController* musicPicker() const { return _selMusicController; }
    std::shared_ptr<AudioMixer> mixer() const { return audioMixer; }

    // Views.
    plat::ImageView* imgBackground = nullptr;
    plat::Button* btnSelMusic = nullptr;
    plat::ImageView* imgSelMusicEnter = nullptr;
    plat::ImageView* imgDiy = nullptr;
    plat::ImageView* speekImageView = nullptr;
    plat::Button* btnRecord = nullptr;
    UIMaskView* levelDisc = nullptr;
    plat::Label* lblElapsed = nullptr;
    plat::Label* lblRemaining = nullptr;
    plat::ImageView* imgProgressBack = nullptr;
    plat::ImageView* imgProgress = nullptr;
    plat::View* viewControl = nullptr;
    plat::Button* btnBottomLeft = nullptr;
    plat::Button* btnStop = nullptr;
    plat::Button* btnPlayback = nullptr;
    plat::Button* btnBottomRight = nullptr;
    plat::Button* btnRecordRedo = nullptr;
    plat::Button* btnHelp = nullptr;
    plat::Button* btnVolume = nullptr;
    plat::View* viewVolume = nullptr;
    plat::ImageView* imgHeadset = nullptr;
    plat::Label* lblHeadset = nullptr;
    plat::Slider* sliderVolume = nullptr;
    plat::Label* lblVolume = nullptr;
    plat::View* viewImport = nullptr;
    plat::Label* lblImport = nullptr;
    plat::View* viewHelp = nullptr;
    // The help picture's part from the tab's controls down, and the band,
    // with the finish callout's arrow, that opens above it when the controls
    // sit lower than on the tab.
    plat::View* viewHelpFoot = nullptr;
    plat::View* viewHelpGap = nullptr;

private:
    void buildViews();
    static qreal helpFootTop();
    void initBindData();
    void chooseOutput();
    void setOriginRingUrl(const QString& path);
    void doInitRecordAfterImportTrk(const TrackInfoPtr& trk);
    void endImport();
    void importFailed(const TrackInfoPtr& failed);
    void enterPhase(int phase);
    void doShowReradioButton(bool shown, bool animated);
    void setBackgroundButtonEnabled(bool enabled);
    void setMenuEnabled(bool enabled);
    void refreshPlaybackButton(bool playing);
    void applyBackVolume();
    static void boundName(const TrackInfoPtr& trk);
    void startPlayback();
    void resetRecorder();
    void stopRecordSync();
    void finishTake(plat::AudioRecorder* recorder, bool ok);
    void appendTakeEnd();
    void monitorTick();
    void doSetLevelValue(double level);
    void avplayerTimerCallback(const plat::MediaTime& time);
    void setPlayProgress(double rate);
    void initPlayerProgressDisplay();
    void displayPlayerProgress(const plat::MediaTime& time);
    double heldDuration() const;
    std::shared_ptr<AudioMixer> buildMixer() const;
    void resetAVPlayer();
    void reset();
    void clearAll();
    void clearRecordCaches();
    void keepActivityWork();
    // The naming dialog of an activity work is on screen.
    bool namingOpen() const;
    void workSettled();
    void endWork();
    bool onScreen(const TrackInfoPtr& work) const;
    std::function<void()> forWork(std::function<void()> step) const;
    static void discardFiles(const TrackInfoPtr& work);
    void leave();
    void doSaveRecordFile();
    void endWorkThen(std::function<void()> next, bool takesReplaced);
    void continueWayOut();
    bool waitsForName() const;
    QString proposedActivityName() const;
    void continueAfterConversion();
    void startPassTwo();
    void conversionFailed();
    void toMp3Step();
    bool doModifyRecordTrackAfterCompressed();
    bool doModifyRecordTrackToMp3AfterCompressed();
    void dismissCompressAlert();
    void showQuestion(int tag, const QString& message);
    void returnToLaunchingApp();
    QString rawFile() const;

    static int s_mode;
    static bool s_hasAppend;

    QString originRingUrl;
    double originDuration = 0;
    plat::MediaPlayer* avplayer = nullptr;
    plat::AudioRecorder* audioRecorder = nullptr;
    plat::MediaTime recordStartTime;
    std::shared_ptr<AudioMixer> audioMixer;
    std::shared_ptr<AudioConverter> audioConverter;
    QPointer<UploadAlertView> _compressAlert;
    std::function<void()> _actionCallback;
    // What waits for the save question's answer (a link).
    std::function<void()> _afterSave;
    // The save question while it waits for its answer, and the finish sheet while it shows.
    QPointer<InputAlertView> _saveDialog;
    QPointer<InputAlertView> _namingDialog;
    // The questions and the naming dialog of the work on screen: they close when it ends.
    // The work left (a link, a tab, Back): what it still has running acts for it alone.
    bool _workEnded = false;
    ActivityInfoPtr _activityInfo;
    std::optional<MarketingInfo> _divMarketInfo;
    std::optional<MarketingInfo> _diyMarketInfo;
    SelMusicViewController* _selMusicController = nullptr;
    plat::DelayedCall monitor;
    QPointer<CMDHelper> greetingUpload;
    TrackInfoPtr greetingWork; // the work that upload sends
    // The background being imported.
    std::optional<qint64> importing;
    QString importTitle;
    // The tone the restart question is about, for its statistics.
    QString restartToneName;
    int routeListener = 0;
    SetupCategoryHold _category;
};
