#pragma once

#include "platform/ui/View.h"

#include <QPixmap>
#include <QPointer>

namespace plat {
class ImageView;
class Label;
class ScrollView;
class Spinner;
} // namespace plat
class TugRefreshTableHeaderView;

class TugRefreshTableHeaderDelegate
{
public:
    virtual ~TugRefreshTableHeaderDelegate() = default;
    virtual void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) = 0;
    virtual bool tugRefreshTableHeaderDataSourceIsLoading(TugRefreshTableHeaderView* view) = 0;
};

// Pull down to refresh. The page places it above its table's content (bottom
// edge at content y 0), forwards the table's scroll events and says when its
// reload has ended:
//
//   auto* h = new TugRefreshTableHeaderView(table->contentView(), {0, -460, 320, 460});
//   h->setDelegate(this);
//   connect(table, &plat::ScrollView::didScroll, this, [=] { h->tugRefreshScrollViewDidScroll(table); });
//   connect(table, &plat::ScrollView::didEndDragging, this,
//           [=] { h->tugRefreshScrollViewDidEndDragging(table); });
class TugRefreshTableHeaderView : public plat::View
{
    Q_OBJECT
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };

    TugRefreshTableHeaderView(QWidget* parent, const QRectF& frame);
    ~TugRefreshTableHeaderView() override;

    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }
    TugRefreshTableHeaderDelegate* delegate() const { return _delegateGuard ? _delegate : nullptr; }
    qreal offsetYModify() const { return _offsetYModify; }
    void setOffsetYModify(qreal modify) { _offsetYModify = modify; }

    int state() const { return _state; }
    void setState(int state);
    void tugRefreshScrollViewDidScroll(plat::ScrollView* scrollView);
    void tugRefreshScrollViewDidEndDragging(plat::ScrollView* scrollView);
    void tugRefreshScrollViewDataSourceDidFinishedLoading(plat::ScrollView* scrollView);

    plat::Label* statusLabel() const { return _statusLabel; }
    plat::ImageView* arrowImage() const { return _arrowImage; }
    plat::Spinner* activityView() const { return _activityView; }
    // The arrow's turn in radians (0 upright, pi turned).
    qreal arrowRotation() const { return _arrowRotation; }

    static constexpr qreal triggerOffset = -65;
    static constexpr qreal loadingInset = 60;
    static constexpr double arrowSeconds = 0.18;

private:
    void turnArrow(qreal radians, bool animated);
    void drawArrow(qreal radians);
    bool delegateIsLoading();

    QPointer<QObject> _delegateGuard;
    TugRefreshTableHeaderDelegate* _delegate = nullptr;
    int _state = Normal;
    plat::Label* _statusLabel = nullptr;
    plat::ImageView* _arrowImage = nullptr;
    plat::Spinner* _activityView = nullptr;
    QPixmap _arrowPicture;
    qreal _arrowRotation = 0;
    qreal _offsetYModify = 0;
};
