/*
 * Ties a list row to the track it shows, so that a picture load that answers late is checked
 * against the present track, and fades the row's dimming mask in and out. A row that never called
 * addMaskView has no mask, and both fades then do nothing.
 */
#include "shell/PageCell.h"

#include "core/ImageUtil.h"
#include "platform/ui/Animation.h"

PageCell::PageCell(const QString& reuseIdentifier, QWidget* parent) : TableViewCell(reuseIdentifier, parent) {}

PageCell::~PageCell()
{
    if (_imgUtil)
        _imgUtil->cancelConnection();
    _trk.reset();
}

void PageCell::bindData_idx(const TrackInfoPtr& track, qint32 idx)
{
    _trk = track;
    _idx = idx;
}

bool PageCell::takePicture(ImageUtil* loader, const QImage& img, qint64 itemKey)
{
    dropLoader(loader);
    if (img.isNull() || !_trk || itemKey != _trk->trkID)
        return false;
    _trk->IMG = img;
    return true;
}

void PageCell::dropLoader(ImageUtil* loader)
{
    if (loader)
        loader->cancelConnection();
    // An older loader that answers late must not clear the field, which by then may hold the load
    // of a newer track.
    if (loader == _imgUtil)
        _imgUtil.clear();
}

void PageCell::addMaskView()
{
    viewMask = new plat::View(this, QRectF(0, 0, 320, 50));
    viewMask->setHidden(true);
    viewMask->setBackgroundColor(QColor(0, 0, 0, 38));
    viewMask->setUserInteractionEnabled(false);
}

void PageCell::doShowMaskView()
{
    if (!viewMask)
        return;
    viewMask->setFrame(QRectF(0, 0, 320, 50));
    viewMask->setAlpha(0);
    viewMask->setHidden(false);
    viewMask->raise();
    plat::Animation::alpha(viewMask, 1.0, 0.3);
}

void PageCell::doHiddenMaskView()
{
    if (!viewMask || viewMask->isHidden())
        return;
    plat::Animation::alpha(viewMask, 0.0, 0.3, plat::Animation::Curve::EaseInOut,
                           [mask = QPointer<plat::View>(viewMask)](bool) {
                               // The mask is hidden only when its alpha is really 0, so a show
                               // that came in meanwhile keeps it visible.
                               if (mask && mask->alpha() == 0.0)
                                   mask->setHidden(true);
                           });
}
