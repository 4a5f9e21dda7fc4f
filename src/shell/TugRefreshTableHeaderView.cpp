/*
 * Drives a pull-to-refresh header from the scroll events it is handed. Dragging moves the state
 * between Normal and Pulling, and a release at or beyond triggerOffset tells the delegate to
 * reload and enters Loading. A top inset then keeps the header in view until the finished call
 * animates it shut. setState() ties text, spinner and arrow to the state, and the arrow's turns
 * pass through turnArrow() to drawArrow(), which records the angle last drawn.
 */
#include "shell/TugRefreshTableHeaderView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Spinner.h"

#include <QtMath>

using namespace plat;

TugRefreshTableHeaderView::TugRefreshTableHeaderView(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    const qreal h = frame.height();
    setBackgroundColor(Qt::transparent);

    // Placed from the bottom edge, which is the part a pull uncovers first: in a frame 460 high
    // the text starts at y 422.
    _statusLabel = new Label(this, QRectF(128, h - 38, 96, 20));
    _statusLabel->setFont(Fonts::system(16));
    _statusLabel->setTextColor(QColor(99, 100, 102));
    _statusLabel->setShadow(Qt::white, QPointF(0, 0));
    _statusLabel->setAlignment(Qt::AlignLeft);

    auto* logo = new ImageView(this, QRectF(70, h - 38 - 18 - 110, 180, 110));
    logo->setImageNamed(QStringLiteral("refresh_logo.png"));

    _arrowImage = new ImageView(this, QRectF(95, h - 38, 22, 22));
    _arrowImage->setContentMode(ImageView::ContentMode::Center);
    drawArrow(0);

    // Shares the arrow's place, so setState() hides the arrow while the spinner runs.
    _activityView = new Spinner(this, QRectF(95, h - 38, 23, 23), Spinner::Style::White);

    _offsetYModify = 0;
    setState(Normal);
    setTag(-99);
}

TugRefreshTableHeaderView::~TugRefreshTableHeaderView()
{
    _delegate = nullptr;
    _delegateGuard.clear();
}

void TugRefreshTableHeaderView::drawArrow(qreal radians)
{
    _arrowRotation = radians;
    // At rest the picture itself, drawn once the arrow shows; turned copies
    // only when the list is pulled.
    const QString name = QStringLiteral("icon_f5_1.png");
    if (radians == 0) {
        _arrowImage->setImageNamed(name);
        return;
    }
    // Loaded on the first real turn and kept, since an animated turn comes through here for many
    // angles.
    if (_arrowPicture.isNull())
        _arrowPicture = Images::named(name);
    // Turned about its centre at its own size (the corners it turns into
    // stay clipped by the view, as a turned layer would).
    const qreal dpr = _arrowPicture.devicePixelRatio();
    QPixmap turned = _arrowPicture.transformed(QTransform().rotateRadians(radians), Qt::SmoothTransformation);
    turned.setDevicePixelRatio(dpr);
    _arrowImage->setImage(turned);
}

void TugRefreshTableHeaderView::turnArrow(qreal radians, bool animated)
{
    if (!animated) {
        // A turn still running would go on drawing its own angles over this one.
        Animation::stop(this, "arrow");
        drawArrow(radians);
        return;
    }
    // Starting from the angle last drawn lets a turn that is cut short go back without a jump.
    // From pi to 0, t = 0.5 draws pi / 2.
    const qreal from = _arrowRotation;
    Animation::run(this, "arrow", arrowSeconds, Animation::Curve::EaseInOut,
                   [this, from, radians](qreal t) { drawArrow(from + (radians - from) * t); });
}

void TugRefreshTableHeaderView::setState(int state)
{
    switch (state) {
    case Pulling:
        _statusLabel->setText(QStringLiteral("松开即刷新"));
        turnArrow(M_PI, true);
        break;
    case Normal:
        // Needs the old state, which is why _state is assigned only at the end. Coming from
        // Pulling the arrow is visible and turns back; after Loading it was hidden, so it is reset
        // at once.
        if (_state == Pulling)
            turnArrow(0, true);
        else
            turnArrow(0, false);
        _statusLabel->setText(QStringLiteral("下拉刷新"));
        _activityView->stopAnimating();
        _arrowImage->show();
        break;
    case Loading:
        _statusLabel->setText(QStringLiteral("加载数据"));
        _activityView->startAnimating();
        _arrowImage->hide();
        break;
    default:
        break;
    }
    _state = state;
}

bool TugRefreshTableHeaderView::delegateIsLoading()
{
    TugRefreshTableHeaderDelegate* d = delegate();
    return d && d->tugRefreshTableHeaderDataSourceIsLoading(this);
}

void TugRefreshTableHeaderView::tugRefreshScrollViewDidScroll(ScrollView* scrollView)
{
    const qreal y = scrollView->contentOffset().y();
    const qreal m = _offsetYModify;
    if (_state == Loading) {
        // The inset follows the pull up to 60 points: with no modify, y = -30 gives 30, y = -80
        // gives 60 and y = 10 gives 0.
        const qreal top = qMin(qMax(-y, 0.0), loadingInset) + m;
        scrollView->setContentInset(QMarginsF(0, top, 0, 0));
        return;
    }
    if (!scrollView->isDragging())
        return;
    const bool loading = delegateIsLoading();
    // With no modify, a drag to -70 enters Pulling and easing back to -50 returns to Normal. At
    // exactly -65 neither test holds and the state stays.
    if (_state == Pulling && y + m > triggerOffset && y + m < 0 && !loading)
        setState(Normal);
    else if (_state == Normal && y + m < triggerOffset && !loading)
        setState(Pulling);
    if (scrollView->contentInset().top() != 0)
        scrollView->setContentInset(QMarginsF(0, m, 0, 0));
}

void TugRefreshTableHeaderView::tugRefreshScrollViewDidEndDragging(ScrollView* scrollView)
{
    const qreal y = scrollView->contentOffset().y();
    const qreal m = _offsetYModify;
    // Judged by the offset and not by _state. With a modify of 20, letting go at y = -85 gives
    // -65, which is enough.
    if (y + m <= triggerOffset && !delegateIsLoading()) {
        if (TugRefreshTableHeaderDelegate* d = delegate())
            d->tugRefreshTableHeaderDidTriggerRefresh(this);
        setState(Loading);
        scrollView->animateContentInset(QMarginsF(0, m + loadingInset, 0, 0), 0.2);
    }
}

void TugRefreshTableHeaderView::tugRefreshScrollViewDataSourceDidFinishedLoading(ScrollView* scrollView)
{
    scrollView->animateContentInset(QMarginsF(0, _offsetYModify, 0, 0), 0.3);
    setState(Normal);
}
