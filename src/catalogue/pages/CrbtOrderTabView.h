/*
 * Declares the sort bar and the interface through which it reports a tapped tab.
 */
#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace plat {
class Button;
class ImageView;
} // namespace plat

class CrbtOrderTabViewDelegate
{
public:
    virtual ~CrbtOrderTabViewDelegate() = default;
    virtual void Callback_onCrbtOrderTabViewItemClick_tabName(int tag, const QString& title) = 0;
};

// The sort bar of a ring list: newest (tag 1), hottest (tag 0), recommended (tag 2).
class CrbtOrderTabView : public plat::View
{
    Q_OBJECT
public:
    CrbtOrderTabView(QWidget* parent, const QRectF& frame);

    // T must derive from both QObject and the delegate interface. The QPointer becomes null when
    // the object is destroyed, which the plain interface pointer cannot do, so the guard is tested
    // before each callback.
    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }

    void btnTab_Click(plat::Button* button);
    void selectTabWithIdx(int tag);

    plat::ImageView* imageViewBg = nullptr;
    plat::Button* btnOrderHot = nullptr;
    plat::Button* btnOrderNew = nullptr;
    plat::Button* btnOrderRec = nullptr;

private:
    QPointer<QObject> _delegateGuard;
    CrbtOrderTabViewDelegate* _delegate = nullptr;
};
