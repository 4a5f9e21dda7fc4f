/*
 * Builds the row's picture, play overlay and scrolling name and keeps them in step with the shared
 * player. Binding resets what a reused row showed before, then asks PlayUtil whether its tone is
 * the current one and goes on to onPlay(), onPlay2() or onEnd(). A tone with a trkRecordID is
 * matched by that id, another by its track id. The picture comes from the track itself or from an
 * ImageUtil load that answers later.
 */
#include "crbt/pages/UCColorRingCell.h"

#include <cmath>

#include "core/ImageUtil.h"
#include "crbt/pages/UCColorRingCellDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "playback/PlayUtil.h"
#include "shell/RoundProgressView.h"

using namespace plat;

UCColorRingCell::UCColorRingCell(const QString& reuseIdentifier, QWidget* parent)
    : PageCell(reuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 320, 55));
    View* c = contentView();
    viewIcon = new View(c, QRectF(10, 7, 42, 42));
    imageViewTrack = new ImageView(viewIcon, QRectF(0, 0, 42, 42));
    imageViewTrack->setCornerRadius(5);
    imageViewTrack->setImageNamed(QStringLiteral("default_pic_1.png"));
    viewImageViewMask = new View(viewIcon, QRectF(0, 0, 42, 42));
    viewImageViewMask->setCornerRadius(5);
    viewImageViewMask->setBackgroundColor(QColor(0, 0, 0, 90));
    viewImageViewMask->setHidden(true);
    _progressView = new RoundProgressView(viewImageViewMask, QRectF(4, 4, 34, 34));
    _progressView->initWithImages_forImage(QStringLiteral("list_play_bg.png"), QStringLiteral("list_play_bg_cl.png"));
    _progressView->setHidden(true);
    // The progress view lies inside the mask and vanishes with it; the button is the mask's
    // sibling and has to be hidden separately.
    btnPlay = new Button(viewIcon, QRectF(4, 4, 34, 34));
    btnPlay->setImage(QStringLiteral("list_btn_play.png"));
    btnPlay->setImage(QStringLiteral("list_btn_pause.png"), Button::Selected);
    btnPlay->setHidden(true);
    btnPlay->addTarget(Action::of(this, &UCColorRingCell::btnPlay_Click));

    scrollViewTrackName = new NameMarquee(c, QPointF(62, 4));
    labelTrackName = scrollViewTrackName->label();
}

UCColorRingCell::~UCColorRingCell() = default;

QString UCColorRingCell::displayName(const TrackInfo& track)
{
    if (track.isdiy == 1 && track.sourcetype == 1)
        return track.trkName + QStringLiteral(" [DIY]");
    return track.trkName;
}

QString UCColorRingCell::nameText() const
{
    return _trk ? displayName(*_trk) : QString();
}

void UCColorRingCell::sendAction(int actionID)
{
    // Without a living delegate the tap is dropped.
    if (UCColorRingCellDelegate* d = delegate())
        d->Callback_onColorRingCellItemClick_actionID(this, actionID);
}

void UCColorRingCell::bindData_idx_expand(const TrackInfoPtr& track, qint32 idx, bool)
{
    PageCell::bindData_idx(track, idx);
    // Has to follow the base binding, because stopScroll() writes the name of the track now in
    // _trk.
    stopScroll();
    btnPlay->setSelected(false);
    btnPlay->setHidden(true);
    viewImageViewMask->setHidden(true);
    if (!track)
        return;
    labelTrackName->setText(nameText());
    // Rebinding while the tone plays has to bring back the marquee and overlay that were just
    // reset. A tone without a record id counts as playing only while the player holds no record id
    // either.
    if (!track->trkRecordID.isEmpty()) {
        if (isPlayerRecord())
            onPlay2();
        else
            onEnd();
    } else if (PlayUtil::getTrackRecordID().isEmpty() && isPlayerTrack()) {
        onPlay();
    } else {
        onEnd();
    }
    loadPicture();
}

// Expects _trk to be set; bindData_idx_expand() returns before this call for a null track.
void UCColorRingCell::loadPicture()
{
    if (!_trk->IMG.isNull()) {
        imageViewTrack->setImage(QPixmap::fromImage(_trk->IMG));
        return;
    }
    // The default picture goes up first so that a reused row doesn't show the previous tone's
    // while the load runs. It stays if the track has no picture address.
    imageViewTrack->setImageNamed(QStringLiteral("default_pic_1.png"));
    if (_imgUtil)
        _imgUtil->cancelConnection();
    _imgUtil.clear();
    if (_trk->trkPicAddress.isEmpty())
        return;
    _imgUtil = ImageUtil::init(this);
    _imgUtil->GetImage_itemKey_arrIndex(_trk->trkPicAddress, _trk->trkID, _idx);
}

void UCColorRingCell::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int)
{
    // The image is shown only if takePicture() accepts this loader and key; the key is the trkID
    // handed over in loadPicture().
    if (takePicture(loader, img, itemKey))
        imageViewTrack->setImage(QPixmap::fromImage(img));
}

// ---- Play state ----

bool UCColorRingCell::isPlayerTrack() const
{
    // The player's id is 32-bit: the tone's is compared by its low half, sign aside.
    if (!_trk || !PlayUtil::getTrack())
        return false;
    // The cast to qint32 keeps the low 32 bits, so a trkID of 4294967301 becomes 5 and matches a
    // player id of 5 or -5. Widening to qint64 before qAbs keeps the smallest 32-bit value from
    // overflowing.
    return qAbs(qint64(PlayUtil::getTrackID())) == qAbs(qint64(qint32(_trk->trkID)));
}

bool UCColorRingCell::isPlayerRecord() const
{
    return _trk && !_trk->trkRecordID.isEmpty() && PlayUtil::getTrackRecordID() == _trk->trkRecordID;
}

void UCColorRingCell::showPlayState(bool current)
{
    if (current) {
        btnPlay->setHidden(false);
        // The selected state carries the pause picture set in the constructor, so a paused tone
        // keeps its overlay but shows the play picture.
        btnPlay->setSelected(PlayUtil::isPlaying());
        _progressView->setHidden(false);
        viewImageViewMask->setHidden(false);
    } else {
        btnPlay->setHidden(true);
        _progressView->setHidden(true);
        viewImageViewMask->setHidden(true);
    }
}

void UCColorRingCell::OnStateChange()
{
    showPlayState(PlayUtil::getTrackRecordID().isEmpty() && isPlayerTrack());
}

void UCColorRingCell::OnStateChange2()
{
    showPlayState(isPlayerRecord());
}

void UCColorRingCell::onPlay()
{
    showWholeTitle();
    OnStateChange();
}

void UCColorRingCell::onPlay2()
{
    showWholeTitle();
    OnStateChange2();
}

void UCColorRingCell::updatePlayProgress(double fraction)
{
    if (_progressView->isHidden())
        _progressView->setHidden(false);
    _progressView->disPlayProgress(float(fraction));
    // Comes last and has the final say: if the tone isn't the player's, it hides the progress view
    // again, so a stray update leaves no overlay behind.
    OnStateChange();
}

void UCColorRingCell::updatePlayProgress2(double fraction)
{
    if (_progressView->isHidden())
        _progressView->setHidden(false);
    _progressView->disPlayProgress(float(fraction));
    OnStateChange2();
}

void UCColorRingCell::onEnd()
{
    stopScroll();
    _progressView->setHidden(true);
    viewImageViewMask->setHidden(true);
    btnPlay->setHidden(true);
    _progressView->disPlayProgress(0.001f);
}

void UCColorRingCell::onPlayFinished()
{
    _progressView->disPlayProgress(2.0f);
}

void UCColorRingCell::btnPlay_Click()
{
    if (!_trk)
        return;
    if (!_trk->trkRecordID.isEmpty()) {
        // A row with a record id only toggles the player and starts nothing itself;
        // showPlayState() shows its button once the record is the player's.
        PlayUtil::playOrPause();
        return;
    }
    // Another tone replaces the one in the player, which is stopped first; the same id just
    // toggles between play and pause.
    if (PlayUtil::getTrackID() != qint32(_trk->trkID)) {
        PlayUtil::stop();
        PlayUtil::play_url_data(_trk);
    } else {
        PlayUtil::playOrPause();
    }
}

// ---- Name marquee ----

void UCColorRingCell::showWholeTitle()
{
    scrollViewTrackName->start();
}

void UCColorRingCell::stopScroll()
{
    scrollViewTrackName->stop();
    // nameText() is virtual, so a subclass's wording comes back here; without a track the name
    // becomes empty.
    labelTrackName->setText(nameText());
}
