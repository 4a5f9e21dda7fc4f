#pragma once

#include "platform/ui/View.h"

#include <QString>

// A page indicator whose dots are pictures: one for the current page, one for
// the others. Callers change the current page and then call updateDots().
// Without pictures the dots are the plain round ones.
class UIPicPageControl : public plat::View
{
    Q_OBJECT
public:
    UIPicPageControl(QWidget* parent, const QRectF& frame);

    int numberOfPages() const { return _numberOfPages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return _currentPage; }
    void setCurrentPage(int page);

    // Picture names (see plat::Images), drawn when the dots are painted.
    void setImagePageStateNormal(const QString& name);
    void setImagePageStateHighlighted(const QString& name);
    void updateDots();

    static constexpr qreal dotSize = 7;
    static constexpr qreal dotPitch = 16;

private:
    void layoutDots();

    QString _imagePageStateNormal;
    QString _imagePageStateHighlighted;
    int _numberOfPages = 0;
    int _currentPage = 0;
};
