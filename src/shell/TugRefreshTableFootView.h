#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace plat {
class Label;
class ScrollView;
class Spinner;
} // namespace plat
class TugRefreshTableFootView;

class TugRefreshTableFootDelegate
{
public:
    virtual ~TugRefreshTableFootDelegate() = default;
    virtual void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) = 0;
    virtual bool tugRefreshTableFootDataSourceIsLoading(TugRefreshTableFootView* view) = 0;
};

// Pull up to load more. The page places it just below the last row (and
// re-places it when the list grows), forwards the table's scroll events and
// says when its load has ended, as for TugRefreshTableHeaderView.
class TugRefreshTableFootView : public plat::View
{
    Q_OBJECT
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };

    TugRefreshTableFootView(QWidget* parent, const QRectF& frame);
    ~TugRefreshTableFootView() override;

    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }
    TugRefreshTableFootDelegate* delegate() const { return _delegateGuard ? _delegate : nullptr; }
    qreal offsetModify() const { return _offsetModify; }
    void setOffsetModify(qreal modify) { _offsetModify = modify; }

    int state() const { return _state; }
    void setState(int state);
    void doContentCenter();
    void tugRefreshScrollViewDidScroll(plat::ScrollView* scrollView);
    void tugRefreshScrollViewDidEndDragging(plat::ScrollView* scrollView);
    void tugRefreshScrollViewDataSourceDidFinishedLoading(plat::ScrollView* scrollView);

    plat::Label* statusLabel() const { return _statusLabel; }
    plat::Spinner* activityView() const { return _activityView; }

    // The offset at which the content's end lies 40 points above the bottom.
    static qreal triggerOffset(const plat::ScrollView* scrollView);
    static constexpr qreal loadingInset = 40;

private:
    bool delegateIsLoading();

    QPointer<QObject> _delegateGuard;
    TugRefreshTableFootDelegate* _delegate = nullptr;
    int _state = Normal;
    plat::Label* _statusLabel = nullptr;
    plat::Spinner* _activityView = nullptr;
    qreal _offsetModify = 0;
};
