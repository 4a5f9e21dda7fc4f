#pragma once

#include "ui/View.h"

// What the home page shows in place of a page that is not yet wired in: the
// page's title and a short notice, never an empty area.
class PagePlaceholder : public plat::View
{
    Q_OBJECT
public:
    // The notice is centred in the first visibleWidth points (0: all of them).
    PagePlaceholder(QWidget* parent, const QRectF& frame, const QString& title, qreal visibleWidth = 0);
    QString title() const { return title_; }

private:
    QString title_;
};
