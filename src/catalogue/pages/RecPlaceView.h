/*
 * Declares a view of three recommendation slots and the interface that receives its clicks. The
 * owner sets a delegate and binds up to three records, where a null one hides its slot. A slot
 * keeps its record and its loader, so that a picture arriving later, or a click, can be traced
 * back to the record.
 */
#pragma once

#include "catalogue/RecommendInfo.h"
#include "core/CMDDelegate.h"
#include "platform/ui/View.h"

#include <QPointer>

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

class RecPlaceViewDelegate
{
public:
    virtual ~RecPlaceViewDelegate() = default;
    virtual void Callback_RecOnItemClick(const RecommendInfoPtr& rec) = 0;
};

// One page of the recommendation carousel: a large left slot and two small
// ones (right, bottom), each a picture, a name and a button.
class RecPlaceView : public plat::View, public CMDDelegate
{
    Q_OBJECT
public:
    RecPlaceView(QWidget* parent, const QRectF& frame);
    ~RecPlaceView() override;

    // A template, because the delegate has to convert both to QObject, for the guard, and to the
    // click interface, which is no QObject and so can't be guarded itself. Null switches the
    // reports off.
    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }

    void bindData_rec1_rec2(const RecommendInfoPtr& first, const RecommendInfoPtr& second,
                            const RecommendInfoPtr& third);
    void onItemClick(plat::Button* button);
    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;

    struct Slot
    {
        plat::View* view = nullptr;
        plat::ImageView* image = nullptr;
        plat::Button* button = nullptr;
        plat::Label* name = nullptr;
        RecommendInfoPtr rec;
        // Turns null by itself when the loader is deleted elsewhere.
        QPointer<ImageUtil> loader;
    };
    // index must lie in 0 to 2.
    const Slot& slot(int index) const { return _slots[index]; }

private:
    void makeSlot(int index, const QRectF& frame, qreal nameHeight);
    void bindSlot(int index, const RecommendInfoPtr& rec);

    Slot _slots[3];
    QPointer<QObject> _delegateGuard;
    RecPlaceViewDelegate* _delegate = nullptr;
};
