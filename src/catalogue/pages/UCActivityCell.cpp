/*
 * Fills one row of the activity list and manages the single picture load it may have running.
 * Binding stores the activity, sets badge and name, and starts a load when the activity has an
 * address but no picture yet. The loader answers through one of the two callbacks, which drop it
 * and then call refreshPicture. That method derives the button's look from two things: the picture
 * kept in the activity and whether _imgUtil is set.
 */
#include "catalogue/pages/UCActivityCell.h"

#include "core/ImageUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

UCActivityCell::UCActivityCell(QWidget* parent) : PageCell(kReuseIdentifier, parent)
{
    setFrame(QRectF(0, 0, 320, kHeight));
    setSelectionStyle(SelectionStyle::None);
    imgActivity = new ImageView(this, QRectF(10, 8, 300, 104));
    imgActivity->setBackgroundColor(QColor(220, 223, 228));
    btnLoadTip = new Button(this, QRectF(10, 8, 300, 104));
    btnLoadTip->setTitleColor(QColor(120, 120, 120));
    connect(btnLoadTip, &Button::tapped, this, &UCActivityCell::onLoadTipClick);
    // The badge ends at 254 + 56 = 310, the banner's own right edge (10 + 300), so it overlaps the
    // picture and has to stay above it.
    imgMask = new ImageView(this, QRectF(254, 8, 56, 56));
    imgMask->setHidden(true);
    lblTitle = new Label(this, QRectF(10, 114, 300, 24));
    lblTitle->setTextColor(QColor(60, 60, 60));
}

void UCActivityCell::bindDataWithAct_idx(const ActivityInfoPtr& activity, qint32 idx)
{
    _idx = idx;
    _activityInfo = activity;
    if (!activity)
        return;
    switch (activity->status) {
    case 1: imgMask->setImageNamed(QStringLiteral("G6_hd_icon_ing.png")); imgMask->setHidden(false); break;
    case 2: imgMask->setImageNamed(QStringLiteral("G6_hd_icon_end.png")); imgMask->setHidden(false); break;
    default: imgMask->setHidden(true); break;
    }
    imgMask->raise();
    lblTitle->setText(activity->name);
    // A load still running for the activity shown before is left to end.
    if (activity->img.isNull() && !activity->logopath.isEmpty() && !_imgUtil)
        startLoad();
    refreshPicture();
}

// Callers test _activityInfo and !_imgUtil first, so a row never has two loads at once. The actid
// goes along as the key by which the answer is matched.
void UCActivityCell::startLoad()
{
    _imgUtil = ImageUtil::init(this);
    _imgUtil->GetImage_itemKey_arrIndex(_activityInfo->logopath, _activityInfo->actid, _idx);
}

void UCActivityCell::onLoadTipClick()
{
    if (_activityInfo && !_activityInfo->logopath.isEmpty() && !_imgUtil)
        startLoad();
    refreshPicture();
}

void UCActivityCell::refreshPicture()
{
    if (_activityInfo && !_activityInfo->img.isNull()) {
        imgActivity->setImage(QPixmap::fromImage(_activityInfo->img));
        btnLoadTip->setHidden(true);
        return;
    }
    imgActivity->setImage(QPixmap());
    btnLoadTip->setHidden(false);
    const bool loading = !_imgUtil.isNull();
    btnLoadTip->setTitle(loading ? QStringLiteral("图片加载中...") : QStringLiteral("图片加载失败"));
    btnLoadTip->setEnabled(!loading);
    // While it loads, a touch on the picture is a touch on the row.
    btnLoadTip->setUserInteractionEnabled(!loading);
}

void UCActivityCell::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey, int)
{
    // The key tells whose picture it is: a reused row keeps its old load.
    if (!img.isNull() && _activityInfo && itemKey == _activityInfo->actid)
        _activityInfo->img = img;
    dropLoader(loader);
    refreshPicture();
}

void UCActivityCell::CMDCallback_data_cmd(CMDHelper*, const QVariant&, const QString&)
{
    // Dropped before the refresh, because refreshPicture reads a set _imgUtil as still loading and
    // would keep the retry button disabled.
    dropLoader(_imgUtil);
    refreshPicture();
}
