#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace plat {
class Label;
}

// The hub's unread-message badge (viewMsgCount with lblMsgCount): a red pill
// with a white border and a shadow whose width follows the count's text.
class MessageBadge : public plat::View
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 20;

    MessageBadge(QWidget* parent, const QRectF& frame);

    struct Layout
    {
        qreal labelX, labelWidth, badgeX, badgeWidth;
    };
    // Where the label and the badge go for a count whose text is that wide.
    static Layout layoutFor(int count, qreal textWidth);

    // Below 1 the badge leaves its parent; a later count puts it back where
    // it was among its siblings.
    void doSetMsgCount(int count);

    plat::Label* lblMsgCount = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* siblingBelow() const;
    static QWidget* siblingAbove(QWidget* widget);

    QPointer<QWidget> m_home;
    QPointer<QWidget> m_below;
};
