/*
 * Builds three overlapping picture slots, fills them from recommendation records and reports
 * clicks on them. Binding shows a picture the record already holds, or starts a download for it.
 * The finished picture comes back through the cache callback, which finds the slot by its loader
 * and stores the image in the record, so the next bind needs no download. A click travels from the
 * slot's button, by its tag, to the delegate.
 */
#include "catalogue/pages/RecPlaceView.h"

#include "core/ImageUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

RecPlaceView::RecPlaceView(QWidget* parent, const QRectF& frame) : View(parent)
{
    setFrame(frame);
    setBackgroundColor(QColor(225, 230, 236));
    // Slot 0 takes the whole frame and the small slots, made after it, lie over its right third.
    // At a width of 320 they start at about 213.3 and are about 106.7 wide.
    makeSlot(0, QRectF(0, 0, frame.width(), frame.height()), 26);
    makeSlot(1, QRectF(frame.width() * 2 / 3, 0, frame.width() / 3, frame.height() / 2), 18);
    makeSlot(2, QRectF(frame.width() * 2 / 3, frame.height() / 2, frame.width() / 3, frame.height() / 2), 18);
}

RecPlaceView::~RecPlaceView()
{
    // The loaders were started with this view as their receiver, so those still held are cut off
    // before it goes.
    for (Slot& s : _slots)
        if (s.loader)
            s.loader->cancelConnection();
}

void RecPlaceView::makeSlot(int index, const QRectF& frame, qreal nameHeight)
{
    Slot& s = _slots[index];
    s.view = new View(this, frame);
    s.image = new ImageView(s.view, QRectF(0, 0, frame.width(), frame.height()));
    if (index == 0)
        s.image->setContentMode(ImageView::ContentMode::Center);
    auto* shade = new View(s.view, QRectF(0, frame.height() - nameHeight, frame.width(), nameHeight));
    shade->setBackgroundColor(QColor(0, 0, 0, 110));
    s.name = new Label(shade, QRectF(0, 0, frame.width() - 40, nameHeight));
    s.name->setFont(Fonts::system(index == 0 ? 14 : 11));
    s.name->setTextColor(Qt::white);
    // Created last and as large as the slot, the button lies above the picture and the shade and
    // takes the clicks.
    s.button = new Button(s.view, QRectF(0, 0, frame.width(), frame.height()));
    s.button->setTag(index);
    Button* button = s.button;
    s.button->addTarget(Action(this, [this, button] { onItemClick(button); }));
    s.view->setHidden(true);
}

void RecPlaceView::bindData_rec1_rec2(const RecommendInfoPtr& first, const RecommendInfoPtr& second,
                                      const RecommendInfoPtr& third)
{
    bindSlot(0, first);
    bindSlot(1, second);
    bindSlot(2, third);
}

void RecPlaceView::bindSlot(int index, const RecommendInfoPtr& rec)
{
    Slot& s = _slots[index];
    s.rec = rec;
    s.view->setHidden(!rec);
    if (!rec)
        return;
    s.name->setText(index == 0 ? QStringLiteral("    %1").arg(rec->rName) : rec->rName);
    if (!rec->IMG.isNull()) {
        s.image->setImage(QPixmap::fromImage(rec->IMG));
        return;
    }
    // The default picture stays when the record has no path or the download brings no image.
    s.image->setImageNamed(QStringLiteral("default_rcmd.png"));
    if (s.loader)
        s.loader->cancelConnection();
    if (rec->rPicpath.isEmpty())
        return;
    s.loader = ImageUtil::init(this);
    s.loader->GetImage_itemKey_arrIndex(rec->rPicpath, rec->rID, index);
}

void RecPlaceView::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64, int)
{
    for (Slot& s : _slots) {
        // Matching goes by loader, not by key or index: a reply from a loader that a later bind
        // has replaced finds no slot and is dropped.
        if (!loader || s.loader != loader)
            continue;
        loader->cancelConnection();
        s.loader.clear();
        if (!img.isNull() && s.rec) {
            s.rec->IMG = img;
            s.image->setImage(QPixmap::fromImage(img));
        }
    }
}

void RecPlaceView::onItemClick(Button* button)
{
    const int tag = button->tag();
    // The tag is used as an array index, hence the range check. The guard turns null once the
    // delegate is destroyed, which the raw pointer can't show.
    if (tag < 0 || tag > 2 || !_slots[tag].rec || !_delegateGuard || !_delegate)
        return;
    _delegate->Callback_RecOnItemClick(_slots[tag].rec);
}
