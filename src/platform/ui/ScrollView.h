#pragma once

#include "platform/ui/View.h"

#include <QElapsedTimer>
#include <QMarginsF>

namespace plat {

// A scroll view that can be pulled past both ends (for pull-to-refresh and
// load-more) and springs back when let go. Put content into contentView()
// with frames in content coordinates (negative y lies above the content).
//
//   auto* s = new plat::ScrollView(page, {0, 50, 320, 410});
//   s->setContentSize({320, 1200});
//   auto* header = new HeaderView(s->contentView(), {0, -60, 320, 60});
//   connect(s, &plat::ScrollView::didScroll, page, [=] { header->scrolled(s); });
//   connect(s, &plat::ScrollView::didEndDragging, ...);
//   s->setContentInset({0, 60, 0, 0});                 // left, top, right, bottom
//   s->animateContentInset({0, 0, 0, 0}, 0.3);
//
// Drags start anywhere inside, also on buttons and cells: once the finger
// moves 8 points the touch becomes a scroll and the view under it gets
// touchesCancelled().
class ScrollView : public View
{
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr, const QRectF& frame = QRectF());
    ~ScrollView() override;

    View* contentView() const { return content_; }

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const { return offset_; }
    void setContentOffset(const QPointF& offset, bool animated = false);
    // left, top, right, bottom (Qt's order).
    QMarginsF contentInset() const { return inset_; }
    void setContentInset(const QMarginsF& inset);
    void animateContentInset(const QMarginsF& inset, double seconds);

    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool isDragging() const { return dragging_; }

    // The offsets at rest (inside the insets).
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;
    // After the content shrank: an offset past its new end comes back to it,
    // so that what is left shows. A finger dragging keeps it.
    void keepOffsetInside(bool animated = false);

signals:
    void didScroll();
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void didEndScrollingAnimation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Subclasses lay out what became visible (called after every offset change).
    virtual void contentScrolled() {}
    // A horizontal swipe starting at the point (content coordinates): answer
    // true to take it; endHorizontalSwipe gets the distance moved.
    virtual bool beginHorizontalSwipe(const QPointF&) { return false; }
    virtual void endHorizontalSwipe(qreal) {}
    // A touch began inside (before it is known to be a tap or a drag).
    virtual void touchBegan(QWidget* target) { Q_UNUSED(target); }

private:
    void applyOffset(const QPointF& offset);
    QPointF rubberBand(const QPointF& wanted) const;
    void settle(const QPointF& velocity);
    // The offsets at rest inside the insets being animated to (top left to
    // bottom right), and whether an offset lies there.
    QRectF restRange() const;
    bool restsAt(const QPointF& offset) const;
    bool owns(QObject* watched) const;

    View* content_;
    QSizeF contentSize_;
    QPointF offset_;
    QMarginsF inset_;
    QMarginsF insetTarget_;
    // A spring-back (settle) runs, towards this offset.
    bool settling_ = false;
    QPointF settleTarget_;
    bool bounces_ = true;
    bool scrollEnabled_ = true;

    enum class Track { None, Pending, Dragging, Swiping };
    Track track_ = Track::None;
    bool dragging_ = false;
    const QEvent* lastPress_ = nullptr;
    QPointer<QWidget> pressTarget_;
    QPointF pressGlobal_;
    QPointF pressOffset_;
    QPointF lastGlobal_;
    QPointF velocity_;
    QElapsedTimer moveClock_;
};

} // namespace plat
