/*
 * Drives a load-more footer from the scroll events it is handed. While the list is dragged, the
 * offset is compared with triggerOffset() and the state moves between Normal and Pulling. On
 * release past that offset the delegate is told to load and the state becomes Loading, which holds
 * a bottom inset open until the finished call closes it. The delegate's own loading flag blocks
 * these changes while a load runs.
 */
#include "shell/TugRefreshTableFootView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Spinner.h"

using namespace plat;

TugRefreshTableFootView::TugRefreshTableFootView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    setBackgroundColor(Qt::transparent);

    _statusLabel = new Label(this, QRectF((w - 130) / 2, (h - 20) / 2, 130, 20));
    _statusLabel->setFont(Fonts::system(16));
    _statusLabel->setTextColor(QColor(99, 100, 102));
    _statusLabel->setShadow(QColor::fromRgbF(0.9, 0.9, 0.9), QPointF(0, 1));
    _statusLabel->setAlignment(Qt::AlignHCenter);

    _activityView = new Spinner(this, QRectF(_statusLabel->frame().x() - 23, (h - 23) / 2, 23, 23),
                                Spinner::Style::Gray);
    setState(Normal);
}

TugRefreshTableFootView::~TugRefreshTableFootView()
{
    _delegate = nullptr;
    _delegateGuard.clear();
}

void TugRefreshTableFootView::doContentCenter()
{
    const QRectF label = _statusLabel->frame();
    _statusLabel->setOrigin(QPointF((frame().width() - label.width()) / 2, label.y()));
    // Runs after the label has moved, because the spinner takes its place 23 points to the left of
    // the label's new x.
    _activityView->setOrigin(QPointF(_statusLabel->frame().x() - 23, _activityView->frame().y()));
}

void TugRefreshTableFootView::setState(int state)
{
    switch (state) {
    case Pulling:
        _statusLabel->setText(QStringLiteral("释放立即加载"));
        break;
    case Normal:
        _statusLabel->setText(QStringLiteral("上拉加载更多"));
        _activityView->stopAnimating();
        break;
    case Loading:
        _statusLabel->setText(QStringLiteral("正在加载..."));
        _activityView->startAnimating();
        break;
    default:
        break;
    }
    _state = state;
}

qreal TugRefreshTableFootView::triggerOffset(const ScrollView* scrollView)
{
    // With content 1000 high in a frame of 400, offset 600 shows the last row at the bottom edge,
    // and 1000 - 400 + 40 = 640 is the trigger.
    return scrollView->contentSize().height() - scrollView->frame().height() + loadingInset;
}

bool TugRefreshTableFootView::delegateIsLoading()
{
    TugRefreshTableFootDelegate* d = delegate();
    return d && d->tugRefreshTableFootDataSourceIsLoading(this);
}

void TugRefreshTableFootView::tugRefreshScrollViewDidScroll(ScrollView* scrollView)
{
    const qreal y = scrollView->contentOffset().y();
    const qreal t = triggerOffset(scrollView);
    const qreal m = _offsetModify;
    if (_state == Loading) {
        // Set again on each scroll event while loading, so the 40 points below the content stay
        // open.
        scrollView->setContentInset(QMarginsF(0, m, 0, loadingInset));
        return;
    }
    if (!scrollView->isDragging())
        return;
    const bool loading = delegateIsLoading();
    // Both comparisons are strict, so at exactly the trigger offset the state stays as it is and
    // does not flicker.
    if (_state == Pulling && y < t && !loading)
        setState(Normal);
    else if (_state == Normal && y > t && !loading)
        setState(Pulling);
    if (scrollView->contentInset().bottom() != 0)
        scrollView->setContentInset(QMarginsF(0, m, 0, 0));
}

void TugRefreshTableFootView::tugRefreshScrollViewDidEndDragging(ScrollView* scrollView)
{
    if (scrollView->contentOffset().y() >= triggerOffset(scrollView) && !delegateIsLoading()) {
        // The delegate is called before Loading is set, so state() still gives the earlier value
        // during the callback.
        if (TugRefreshTableFootDelegate* d = delegate())
            d->tugRefreshTableFootDidTriggerRefresh(this);
        setState(Loading);
    }
}

void TugRefreshTableFootView::tugRefreshScrollViewDataSourceDidFinishedLoading(ScrollView* scrollView)
{
    scrollView->animateContentInset(QMarginsF(0, _offsetModify, 0, 0), 0.3);
    setState(Normal);
}
