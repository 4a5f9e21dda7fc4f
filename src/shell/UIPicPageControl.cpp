/*
 * Draws a centred row of page dots, each an ImageView child of the control. Changing the number of
 * pages rebuilds the row, while changing the page or the picture names only restyles the dots
 * already there. A dot's place among the children is its page number.
 */
#include "shell/UIPicPageControl.h"

#include "platform/ui/ImageView.h"

using namespace plat;

namespace {
const QColor dotOn(255, 255, 255);
const QColor dotOff(255, 255, 255, 128);
} // namespace

UIPicPageControl::UIPicPageControl(QWidget* parent, const QRectF& frame) : View(parent, frame) {}

void UIPicPageControl::setNumberOfPages(int pages)
{
    _numberOfPages = qMax(0, pages);
    // The inner qMax keeps the upper bound at 0 when there are no pages, so the current page is
    // then 0.
    _currentPage = qBound(0, _currentPage, qMax(0, _numberOfPages - 1));
    layoutDots();
}

void UIPicPageControl::setCurrentPage(int page)
{
    _currentPage = qBound(0, page, qMax(0, _numberOfPages - 1));
    // The plain dots follow at once; the pictures only in updateDots().
    const auto dots = findChildren<ImageView*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < dots.size(); ++i)
        if (dots[i]->image().isNull())
            dots[i]->setBackgroundColor(i == _currentPage ? dotOn : dotOff);
}

void UIPicPageControl::layoutDots()
{
    // Deleted at once, so that the searches in updateDots() and setCurrentPage() find just the new
    // dots and the numbering starts at 0.
    qDeleteAll(findChildren<ImageView*>(Qt::FindDirectChildrenOnly));
    const qreal w = frame().width();
    const qreal h = frame().height();
    // Three dots in a width of 100 take 2 * 16 + 7 = 39, so the first starts at 30.5.
    const qreal left = (w - (_numberOfPages - 1) * dotPitch - dotSize) / 2;
    for (int i = 0; i < _numberOfPages; ++i) {
        auto* dot = new ImageView(this, QRectF(left + i * dotPitch, (h - dotSize) / 2, dotSize, dotSize));
        dot->setContentMode(ImageView::ContentMode::Center);
        dot->setCornerRadius(dotSize / 2);
        dot->setBackgroundColor(i == _currentPage ? dotOn : dotOff);
    }
    updateDots();
}

void UIPicPageControl::setImagePageStateNormal(const QString& name)
{
    _imagePageStateNormal = name;
    updateDots();
}

void UIPicPageControl::setImagePageStateHighlighted(const QString& name)
{
    _imagePageStateHighlighted = name;
    updateDots();
}

void UIPicPageControl::updateDots()
{
    if (_imagePageStateNormal.isEmpty() && _imagePageStateHighlighted.isEmpty())
        return;
    const auto subviews = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The index counts every direct child, even those skipped below, so another child placed
    // before the dots would shift their page numbers.
    for (int i = 0; i < subviews.size(); ++i) {
        auto* dot = qobject_cast<ImageView*>(subviews[i]);
        if (!dot)
            continue;
        dot->setBackgroundColor(Qt::transparent);
        const QString& name = i == _currentPage ? _imagePageStateHighlighted : _imagePageStateNormal;
        // With only one of the two names set, dots in the other state are left without picture or
        // colour.
        if (name.isEmpty())
            dot->setImage(QPixmap());
        else
            dot->setImageNamed(name);
    }
}
