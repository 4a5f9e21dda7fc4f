/*
 * Shows a name in a fixed window and slides it sideways when it is too wide. start() resets,
 * measures the text and sets the repeating timer; tick() then moves or rests according to count_
 * (steps taken) and waitTime_ (ticks rested). Set the label's text before start(), which measures
 * it once.
 */
#include "shell/NameMarquee.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

using namespace plat;

NameMarquee::NameMarquee(QWidget* parent, const QPointF& origin)
    : ScrollView(parent, QRectF(origin, QSizeF(kWidth, 16)))
{
    setBounces(false);
    // Only the marquee moves the name: a drag on it scrolls the list.
    setScrollEnabled(false);
    setContentSize(QSizeF(kWidth, 16));
    label_ = new Label(contentView(), QRectF(0, 0, kWidth, 16));
    label_->setFont(Fonts::system(14));
    label_->setTextColor(QColor(40, 40, 40));
    // No offset stays behind while the marquee rests.
    connect(this, &ScrollView::didScroll, this, [this] {
        if (count_ == 0 && !timer_.isPending() && contentOffset().x() != 0 && !isDragging())
            setContentOffset(QPointF(0, contentOffset().y()));
    });
}

NameMarquee::~NameMarquee()
{
    timer_.cancel();
}

void NameMarquee::start()
{
    stop();
    const qreal width = std::ceil(std::min<qreal>(999, Fonts::width(label_->text(), label_->font())));
    label_->setFrame(QRectF(0, 0, std::max(width, kWidth), 16));
    // The width is rounded up, so 235 stays still and 236 is the first to move.
    if (width < kWidth + 1)
        return;
    setContentSize(QSizeF(width, 16));
    timer_ = MainThread::callEvery(this, kTickMs, [this] { tick(); });
}

void NameMarquee::tick()
{
    // A 245-point name moves until count_ is 25 (25 * 0.4 + 235 = 245), then rests.
    if (count_ * kStep + kWidth < contentSize().width()) {
        if (waitTime_ >= 1 && waitTime_ < kRestTicks) {
            ++waitTime_;
            return;
        }
        waitTime_ = 0;
        ++count_;
        setContentOffset(QPointF(count_ * kStep, 0), true);
        return;
    }
    if (waitTime_ < kRestTicks) {
        ++waitTime_;
        return;
    }
    count_ = 0;
    // A 1 marks the rest at the start; the first pass begins with 0 and moves at once.
    waitTime_ = 1;
    setContentOffset(QPointF(0, 0), true);
}

void NameMarquee::stop()
{
    count_ = 0;
    waitTime_ = 0;
    timer_.cancel();
    timer_ = DelayedCall();
    setContentSize(QSizeF(kWidth, 16));
    setContentOffset(QPointF(0, 0), true);
    label_->setFrame(QRectF(0, 0, kWidth, 16));
}
