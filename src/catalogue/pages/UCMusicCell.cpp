/*
 * Builds a column row in fixed coordinates and fills it from a track. Binding shows the track's
 * own picture or the placeholder at once, then requests the picture at trkPicAddress when there is
 * one. The answer comes back later through Cache_GetImage_img_itemKey_arrIndex, by which time the
 * row may show another track, so takePicture decides whether it is displayed.
 */
#include "catalogue/pages/UCMusicCell.h"

#include "core/ImageUtil.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/PageBase.h"

using namespace plat;

UCMusicCell::UCMusicCell(QWidget* parent) : PageCell(kReuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 320, 50));
    View* c = contentView();
    imageViewChannel = new ImageView(c, QRectF(6, 5, 40, 40));
    imageViewChannel->setImageNamed(QStringLiteral("default_pic_b.png"));
    labelChannel = new Label(c, QRectF(56, 7, 230, 18));
    labelChannel->setFont(Fonts::system(15));
    labelChannel->setTextColor(QColor(40, 40, 40));
    lblDesc = new Label(c, QRectF(56, 27, 230, 15));
    lblDesc->setFont(Fonts::system(11));
    lblDesc->setTextColor(QColor(120, 120, 120));
    auto* arrow = new ImageView(c, QRectF(296, 18, 14, 14));
    arrow->setImageNamed(QStringLiteral("list_arrow_right.png"));
    imgLine = new ImageView(c, QRectF(0, 49, 320, 1));
    imgLine->setBackgroundColor(QColor(220, 222, 224));
    addMaskView();
}

void UCMusicCell::registerMaker()
{
    // Registered under the same identifier the constructor hands to PageCell; the two must stay
    // equal for reuse to find these rows.
    PageBase::registerCellMaker(kReuseIdentifier, [](PageBase*) { return new UCMusicCell; });
}

void UCMusicCell::bindData_idx(const TrackInfoPtr& track, qint32 idx)
{
    PageCell::bindData_idx(track, idx);
    if (!track)
        return;
    labelChannel->setText(track->trkName);
    lblDesc->setText(track->synopsis.isNull() ? QString() : track->synopsis);
    // The placeholder is set again on each binding without a picture, since a reused row would
    // otherwise keep the former track's image.
    if (!track->IMG.isNull())
        imageViewChannel->setImage(QPixmap::fromImage(track->IMG));
    else
        imageViewChannel->setImageNamed(QStringLiteral("default_pic_b.png"));
    if (!track->trkPicAddress.isEmpty()) {
        // The former request is cancelled before its loader is replaced, so that fast scrolling
        // does not pile up loads for rows already bound to something else.
        if (_imgUtil)
            _imgUtil->cancelConnection();
        _imgUtil = ImageUtil::init(this);
        _imgUtil->GetImage_itemKey_arrIndex(track->trkPicAddress, track->trkID, idx);
    }
    imgLine->setFrame(QRectF(0, 49, 320, 1));
}

void UCMusicCell::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int)
{
    if (takePicture(loader, img, itemKey))
        imageViewChannel->setImage(QPixmap::fromImage(img));
}

