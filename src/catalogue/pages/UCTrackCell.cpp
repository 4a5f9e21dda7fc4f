/*
 * Lays out a track row and fills it in one of four modes, kept in cellType: 0 for catalogue tones,
 * 1 for tones with a ring type, 2 for works and 3 for activity entries. Each binding stores the
 * track, shows or hides the parts of its mode, asks PlayUtil whether the player holds this track,
 * and ends with the picture. The row keeps no player state of its own, so the state methods read
 * PlayUtil afresh. Methods ending in 2 match by record id, their counterparts by track id.
 */
#include "catalogue/pages/UCTrackCell.h"

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/ImageUtil.h"
#include "platform/Outside.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "shell/PageBase.h"
#include "shell/RoundProgressView.h"

using namespace plat;

namespace {

const QColor kGreyText(109, 110, 114);

Label* smallLabel(QWidget* parent, const QRectF& frame, qreal points = 10)
{
    auto* label = new Label(parent, frame);
    label->setFont(Fonts::system(points));
    label->setTextColor(QColor(120, 120, 120));
    return label;
}

ImageView* picture(QWidget* parent, const QRectF& frame, const QString& name)
{
    auto* view = new ImageView(parent, frame);
    view->setImageNamed(name);
    return view;
}

} // namespace

UCTrackCell::UCTrackCell(QWidget* parent) : PageCell(kReuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 320, 50));
    awakeFromNib();
}

UCTrackCell::~UCTrackCell() = default;

void UCTrackCell::registerMaker()
{
    PageBase::registerCellMaker(kReuseIdentifier, [](PageBase*) { return new UCTrackCell; });
}

void UCTrackCell::awakeFromNib()
{
    View* c = contentView();
    viewTrack = new View(c, QRectF(0, 0, 320, 50));
    imageViewTrack = picture(viewTrack, QRectF(5, 7, 36, 36), QStringLiteral("default_pic_1.png"));
    // Parent of both buttons and the progress ring, so hiding this view hides all three together.
    // It is shown only on the row the player holds, or after onReplay.
    imageViewMask = new View(viewTrack, QRectF(1, 4, 42, 42));
    imageViewMask->setHidden(true);
    btnPlay = new Button(imageViewMask, QRectF(4, 4, 34, 34));
    btnPlay->setImage(QStringLiteral("list_btn_play.png"));
    btnPlay->addTarget(Action::of(this, &UCTrackCell::onPlayerClick));
    btnPause = new Button(imageViewMask, QRectF(4, 4, 34, 34));
    btnPause->setImage(QStringLiteral("list_btn_pause.png"));
    btnPause->addTarget(Action::of(this, &UCTrackCell::onPlayerClick));

    scrollViewTrackName = new NameMarquee(viewTrack, QPointF(50, 5));
    labelTrackName = scrollViewTrackName->label();

    lblArtname = smallLabel(viewTrack, QRectF(50, 22, 120, 13), 11);
    lblDesc = smallLabel(viewTrack, QRectF(175, 22, 90, 13), 11);
    imgHot = picture(viewTrack, QRectF(50, 37, 10, 10), QStringLiteral("list_icon_down.png"));
    lblHot = smallLabel(viewTrack, QRectF(62, 36, 22, 12));
    lblXz = smallLabel(viewTrack, QRectF(84, 36, 0, 12));
    imgListen = picture(viewTrack, QRectF(92, 37, 10, 10), QStringLiteral("list_icon_listen.png"));
    lblListen = smallLabel(viewTrack, QRectF(104, 36, 40, 12));
    imgStarBg = picture(viewTrack, QRectF(175, 37, 55, 10), QStringLiteral("list_star_bg.png"));
    // The filled stars at full width inside a mask that clips them from the right.
    imgStarMask = new ImageView(viewTrack, imgStarBg->frame());
    picture(imgStarMask, QRectF(QPointF(0, 0), imgStarBg->frame().size()), QStringLiteral("list_star_fill.png"));
    imgDown = picture(viewTrack, QRectF(272, 6, 28, 14), QStringLiteral("list_icon_downed.png"));
    imgMenu = picture(viewTrack, QRectF(292, 20, 20, 12), QStringLiteral("list_menu_arrow.png"));
    imgMenu->setHidden(true);

    // The state ends left of the menu arrow, which shows on the playing row.
    lblWorkDesc = smallLabel(viewTrack, QRectF(50, 28, 160, 14), 11);
    lblWorkDesc->setTextColor(kGreyText);
    lblWorkState = new Label(viewTrack, QRectF(214, 17, 75, 16));
    lblWorkState->setFont(Fonts::system(12));
    lblWorkState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    addMaskView();

    _progressView = new RoundProgressView(imageViewMask, QRectF(4, 4, 34, 34));
    _progressView->initWithImages_forImage(QStringLiteral("list_play_bg.png"), QStringLiteral("list_play_bg_cl.png"));
    // The ring is created after the buttons and would cover them; lowering it puts it beneath.
    _progressView->lower();
    _progressView->setHidden(true);
}

// ---- Binding ----

void UCTrackCell::bindBase(const TrackInfoPtr& track, qint32 idx)
{
    // The base version is named explicitly because this class's bindData_idx hides it: an
    // unqualified call would return to that method, which calls this one, without end.
    PageCell::bindData_idx(track, idx);
}

void UCTrackCell::bindData_idx(const TrackInfoPtr& track, qint32 idx)
{
    lblWorkDesc->setHidden(true);
    lblWorkState->setHidden(true);
    stopScroll();
    // Set on every binding because rows are reused between modes. bindData2_idx relies on this and
    // writes its own value afterwards.
    cellType = 0;
    bindBase(track, idx);
    if (!track)
        return;
    // A work or activity binding may have hidden these parts on the same row before, so they are
    // switched on again here.
    for (View* v : {static_cast<View*>(lblHot), static_cast<View*>(imgHot), static_cast<View*>(lblDesc),
                    static_cast<View*>(imgStarBg), static_cast<View*>(imgStarMask), static_cast<View*>(lblXz),
                    static_cast<View*>(lblArtname)})
        v->setHidden(false);
    imgHot->setImageNamed(QStringLiteral("list_icon_down.png"));
    // A hot value of 50 fills all the stars; 30 gives 0.6. The divisor is a double, which keeps
    // the fraction from being cut to a whole number.
    setStarMask(track->hot / 50.0);
    imgListen->setHidden(false);
    lblListen->setHidden(false);

    // A track with a record id is compared by that id alone, and one without by its track id. The
    // two tests exclude each other, so a recording and a catalogue tone with equal track ids do
    // not light up together.
    if (!track->trkRecordID.isEmpty()) {
        if (isPlayerRecord()) {
            doShowMenuImage();
            onPlay2();
        } else {
            doHiddenMenuImage();
            onEnd();
        }
    } else if (isPlayerTrack()) {
        doShowMenuImage();
        onPlay();
    } else {
        doHiddenMenuImage();
        onEnd();
    }
    imgDown->setHidden(!DownList::instance()->isDownload(track));
    labelTrackName->setText(track->trkName);
    lblArtname->setText(track->artName.isEmpty() ? QStringLiteral("未知") : track->artName);

    double kb = track->ringm4rsize.toDouble();
    if (kb == 0)
        kb = track->ringmp3size.toDouble();
    lblDesc->setText(sizeText(kb));
    // Back to the narrow counter width, as bindData2_idx widens this label to 80 for its ring type
    // text.
    lblHot->setFrame(QRectF(lblHot->frame().topLeft(), QSizeF(22, 12)));
    lblHot->setText(track->ringdownnum);
    lblListen->setText(track->ringtestnum);
    loadPicture();
}

void UCTrackCell::bindData2_idx(const TrackInfoPtr& track, qint32 idx)
{
    // The full catalogue binding runs first and the lines below override parts of it. The order
    // matters: run last, it would reset cellType to 0 and bring back the counters.
    bindData_idx(track, idx);
    cellType = 1;
    if (!track)
        return;
    imgDown->setHidden(true);
    lblHot->setFrame(QRectF(lblHot->frame().topLeft(), QSizeF(80, 12)));
    // Another ringType keeps the download icon and count set by bindData_idx, only in the wider
    // label.
    if (track->ringType == 1) {
        imgHot->setImageNamed(QStringLiteral("list_icon_phone.png"));
        lblHot->setText(QStringLiteral("来电铃声"));
    } else if (track->ringType == 2) {
        imgHot->setImageNamed(QStringLiteral("list_icon_msg.png"));
        lblHot->setText(QStringLiteral("短信铃声"));
    }
    lblDesc->setText(sizeText(track->ringm4rsize.toDouble()));
    lblListen->setHidden(true);
    imgListen->setHidden(true);
    if (!Global::isEditRingtoneState())
        doHiddenMenuImage();
}

void UCTrackCell::hideCatalogueParts()
{
    for (View* v : {static_cast<View*>(lblListen), static_cast<View*>(imgListen), static_cast<View*>(lblHot),
                    static_cast<View*>(lblDesc), static_cast<View*>(imgDown), static_cast<View*>(imgHot),
                    static_cast<View*>(imgStarBg), static_cast<View*>(imgStarMask), static_cast<View*>(lblXz),
                    static_cast<View*>(lblArtname)})
        v->setHidden(true);
}

void UCTrackCell::bindDataByWork_idx(const TrackInfoPtr& track, qint32 idx)
{
    stopScroll();
    cellType = 2;
    bindBase(track, idx);
    hideCatalogueParts();
    if (!track)
        return;
    if (isPlayerTrack()) {
        // Even on the playing row the menu arrow shows only for a work in state -999, which
        // workStateText labels a draft, whose activityState is 1.
        if (track->state == -999 && track->activityState == 1)
            doShowMenuImage();
        else
            doHiddenMenuImage();
        onPlay();
    } else {
        doHiddenMenuImage();
        onEnd();
    }
    lblWorkDesc->setHidden(false);
    lblWorkDesc->setText(track->artName);
    lblWorkDesc->setTextColor(kGreyText);
    lblWorkState->setHidden(false);
    QString text;
    QColor color;
    if (workStateText(*track, &text, &color)) {
        lblWorkState->setText(text);
        lblWorkState->setTextColor(color);
    }
    labelTrackName->setText(track->trkName);
    loadPicture();
}

void UCTrackCell::bindDataByActivity_idx(const TrackInfoPtr& track, qint32 idx)
{
    stopScroll();
    cellType = 3;
    bindBase(track, idx);
    // Runs before the null test, so that an empty row shows no catalogue parts either. The
    // downloaded badge is hidden here too and decided anew below.
    hideCatalogueParts();
    if (!track)
        return;
    imgDown->setHidden(!DownList::instance()->isDownload(track));
    if (isPlayerTrack()) {
        doShowMenuImage();
        onPlay();
    } else {
        doHiddenMenuImage();
        onEnd();
    }
    labelTrackName->setText(track->trkName);
    lblWorkDesc->setHidden(false);
    lblWorkDesc->setText(QStringLiteral("设置数：%1").arg(track->trkHot));
    lblWorkDesc->setTextColor(kGreyText);
    lblWorkState->setHidden(false);
    lblWorkState->setText(Global::getVagueString(track->note));
    lblWorkState->setTextColor(kGreyText);
    loadPicture();
}

// Writes to text and color only when it returns true; on false the caller's variables are
// untouched. In state -999 the activityState picks between the plain draft label and the one for
// an ended activity.
bool UCTrackCell::workStateText(const TrackInfo& track, QString* text, QColor* color)
{
    switch (track.state) {
    case 1: *text = QStringLiteral("审核中.."); *color = QColor(238, 91, 40); return true;
    case 3: *text = QStringLiteral("已审核"); *color = QColor(2, 149, 69); return true;
    case 2: *text = QStringLiteral("未通过"); *color = QColor(238, 0, 0); return true;
    case -999:
        *text = track.activityState == 2 ? QStringLiteral("草稿-活动结束") : QStringLiteral("草稿");
        *color = kGreyText;
        return true;
    default: return false;
    }
}

QString UCTrackCell::sizeText(double kilobytes)
{
    // The unit is chosen before rounding: 1536 gives "1.5M" and 1024 gives "1.0M", while 1023.6 is
    // still below the limit and prints as "1024K".
    const QString size = kilobytes < 1024 ? QString::asprintf("%.0fK", kilobytes)
                                          : QString::asprintf("%.1fM", kilobytes / 1024.0);
    return QStringLiteral("%1 %2").arg(QStringLiteral("大小"), size);
}

// Reads _trk unchecked; the bindings call it only after their own null test. A picture already
// held by the track ends the method without a request.
void UCTrackCell::loadPicture()
{
    if (!_trk->IMG.isNull()) {
        imageViewTrack->setImage(QPixmap::fromImage(_trk->IMG));
        return;
    }
    const int category = Global::getCurrentSetupCategory();
    imageViewTrack->setImageNamed(category == 1   ? QStringLiteral("default_pic_3.png")
                                  : category == 2 ? QStringLiteral("default_pic_4.png")
                                                  : QStringLiteral("default_pic_1.png"));
    // Cancelled ahead of the address test, so that a track without an address does not leave the
    // former track's load running.
    if (_imgUtil)
        _imgUtil->cancelConnection();
    if (_trk->trkPicAddress.isEmpty())
        return;
    _imgUtil = ImageUtil::init(this);
    _imgUtil->GetImage_itemKey_arrIndex(_trk->trkPicAddress, _trk->trkID, _idx);
}

void UCTrackCell::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int)
{
    // The answer may belong to a track the row no longer shows; takePicture judges that from the
    // loader and the key, and the image is set only when it agrees.
    if (takePicture(loader, img, itemKey))
        imageViewTrack->setImage(QPixmap::fromImage(img));
}

void UCTrackCell::CMDCallback_data_cmd(CMDHelper* request, const QVariant&, const QString&)
{
    // Released on the way out: cmd and data belong to it.
    const std::unique_ptr<CMDHelper> done(request);
}

// ---- Player state ----

bool UCTrackCell::isPlayerTrack() const
{
    // The player's id is 32-bit; compare the sign-extended low half.
    return _trk && PlayUtil::getTrackRecordID().isEmpty() && PlayUtil::getTrackID() == qint32(_trk->trkID)
        && PlayUtil::getTrack() && !playsAnotherWork(*_trk);
}

// Only works of activityType 1 are told apart, by cid. With nothing playing the result is false,
// which is why isPlayerTrack tests for a playing track separately.
bool UCTrackCell::playsAnotherWork(const TrackInfo& work)
{
    const TrackInfoPtr playing = PlayUtil::getTrack();
    return playing && work.activityType == 1 && playing->cid != work.cid;
}

bool UCTrackCell::isPlayerRecord() const
{
    // The empty test is needed because the player's record id is empty while it plays an ordinary
    // tone, and two empty ids would count as a match.
    return _trk && !_trk->trkRecordID.isEmpty() && PlayUtil::getTrackRecordID() == _trk->trkRecordID;
}

// Hides everything first and then shows what applies, so a row that lost the player is cleared by
// the same call. The button offers the next action: pause while playing, play while paused.
void UCTrackCell::showState(bool mine)
{
    btnPause->setHidden(true);
    btnPlay->setHidden(true);
    _progressView->setHidden(true);
    imageViewMask->setHidden(true);
    if (!mine)
        return;
    _progressView->setHidden(false);
    imageViewMask->setHidden(false);
    (PlayUtil::isPlaying() ? btnPause : btnPlay)->setHidden(false);
}

void UCTrackCell::OnStateChange()
{
    showState(isPlayerTrack());
}

void UCTrackCell::OnStateChange2()
{
    showState(isPlayerRecord());
}

// The ring is shown before the state check, which hides it again if the player holds another
// track. A late progress report therefore leaves no ring on the wrong row.
void UCTrackCell::updatePlayProgress(double fraction)
{
    _progressView->setHidden(false);
    _progressView->disPlayProgress(float(fraction));
    OnStateChange();
}

void UCTrackCell::updatePlayProgress2(double fraction)
{
    _progressView->setHidden(false);
    _progressView->disPlayProgress(float(fraction));
    OnStateChange2();
}

void UCTrackCell::onPlay()
{
    OnStateChange();
    showWholeTitle();
}

void UCTrackCell::onPlay2()
{
    OnStateChange2();
    showWholeTitle();
}

// Returns the row to its idle look, including the ring's progress and the name's position, so a
// later play does not open with the old progress.
void UCTrackCell::onEnd()
{
    _progressView->setHidden(true);
    imageViewMask->setHidden(true);
    btnPause->setHidden(true);
    btnPlay->setHidden(true);
    imgMenu->setHidden(true);
    _progressView->disPlayProgress(0.001f);
    stopScroll();
}

// Shows the play button without asking PlayUtil, unlike showState, and leaves the name scroller
// alone.
void UCTrackCell::onReplay()
{
    _progressView->setHidden(false);
    imageViewMask->setHidden(false);
    btnPlay->setHidden(false);
    btnPause->setHidden(true);
    _progressView->disPlayProgress(0.001f);
}

// Unlike onEnd, this leaves mask, ring and buttons as they are; only the progress and the
// scrolling change.
void UCTrackCell::onPlayFinished()
{
    _progressView->disPlayProgress(2.0f);
    stopScroll();
}

void UCTrackCell::onRingDataChange()
{
    // Only mode 0 shows these counters. In mode 1 lblHot holds the ring type text, which a count
    // would overwrite, and modes 2 and 3 hide both labels.
    if (cellType != 0 || !_trk)
        return;
    lblHot->setText(_trk->ringdownnum);
    lblListen->setText(_trk->ringtestnum);
}

// ---- Touch ----

void UCTrackCell::onClick()
{
    if (!_trk)
        return;
    // The track already in the player is toggled rather than restarted. The cast matches the
    // player's 32-bit id: a trkID of 4294967301 (2^32 + 5) is compared as 5.
    if (PlayUtil::getTrackRecordID().isEmpty() && PlayUtil::getTrackID() == qint32(_trk->trkID)) {
        PlayUtil::playOrPause();
        return;
    }
    PlayUtil::stop();
    PlayUtil::play_url_data(_trk);
}

void UCTrackCell::onPlayerClick()
{
    // A recording is only paused or resumed from here; onClick, which can start a track, is left
    // to those without a record id.
    if (_trk && !_trk->trkRecordID.isEmpty())
        PlayUtil::playOrPause();
    else
        onClick();
}

void UCTrackCell::gotoCydia()
{
    Outside::openUrl(QStringLiteral("cydia://sources"));
}

// ---- Looks ----

void UCTrackCell::setMenuImageVisible(bool visible)
{
    // The removal made by hideSomething2 outranks each later request to show the arrow.
    if (_menuArrowRemoved)
        visible = false;
    imgMenu->raise();
    // Nothing to change means no fade, so binding the playing row again does not make its arrow
    // blink.
    if (imgMenu->isHidden() == !visible)
        return;
    imgMenu->setHidden(!visible);
    imgMenu->setAlpha(0);
    Animation::alpha(imgMenu, 1.0, 0.3);
}

void UCTrackCell::doShowMenuImage()
{
    setMenuImageVisible(true);
}

void UCTrackCell::doHiddenMenuImage()
{
    setMenuImageVisible(false);
}

void UCTrackCell::doShowDownImgWithAnimation(bool animated)
{
    if (!animated) {
        imgDown->setHidden(true);
        return;
    }
    // A push from the bottom.
    const QRectF to = imgDown->frame();
    // The resting frame is read before the badge is moved. With a height of 14 it starts at y = 20
    // and slides up to y = 6.
    imgDown->setHidden(false);
    imgDown->setFrame(to.translated(0, to.height()));
    Animation::frame(imgDown, to, 0.2);
}

void UCTrackCell::doHiddenDownImg()
{
    imgDown->setHidden(true);
}

void UCTrackCell::setStarMask(double fraction)
{
    // Without the limit a hot value of 60 would give 1.2 and a mask 66 wide, past the 55 of the
    // background; a negative one would give a negative width. In range, 0.6 gives 33.
    const double f = std::clamp(fraction, 0.0, 1.0);
    const QRectF bg = imgStarBg->frame();
    imgStarMask->setFrame(QRectF(bg.topLeft(), QSizeF(bg.width() * f, bg.height())));
}

void UCTrackCell::hideSomething()
{
    // Holds only until the next bindData_idx, which shows the size line again.
    lblDesc->setHidden(true);
}

void UCTrackCell::hideSomething2()
{
    imgMenu->setHidden(true);
    // Nothing in this class clears the flag, so the arrow stays away through later bindings of the
    // row.
    _menuArrowRemoved = true;
}

// ---- Name scroller ----

void UCTrackCell::showWholeTitle()
{
    // Scrolling starts with the play state and is stopped by the bindings, onEnd and
    // onPlayFinished, so a reused row does not go on moving under a new name.
    scrollViewTrackName->start();
}

void UCTrackCell::stopScroll()
{
    scrollViewTrackName->stop();
}
