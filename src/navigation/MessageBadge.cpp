/*
 * Shows a count by putting one widget into its parent and taking it out again, not by hiding it.
 * The parent from construction is kept in m_home and the sibling just underneath in m_below, so a
 * later count can find the old stacking place. Each count from 1 up sets the text, measures it,
 * and turns the width into label and badge frames through layoutFor. Both kept pointers are
 * QPointers and read as null once their widget is destroyed.
 */
#include "navigation/MessageBadge.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

MessageBadge::MessageBadge(QWidget* parent, const QRectF& frame)
    : plat::View(parent, frame)
    , m_home(parent)
{
    lblMsgCount = new plat::Label(this, QRectF(0, 0, frame.width(), frame.height()));
    lblMsgCount->setFont(plat::Fonts::bold(13));
    lblMsgCount->setTextColor(Qt::white);
    lblMsgCount->setAlignment(Qt::AlignCenter);
    setBackgroundColor(QColor(0xE8, 0x45, 0x3C));
    setCornerRadius(10);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8); // a spread of 4 points
    shadow->setColor(QColor(0, 0, 0, 204));
    setGraphicsEffect(shadow);
}

// The right edge stays at x 318 until the badge gets narrower than 26, where the left edge is held
// at 292 instead. Count 12 with text 16 wide: label 22, badge 30, x = min(292, 288) = 288. Count 5
// with text 8 wide: label 14, badge 24, x = min(292, 294) = 292. The label stops growing at 28.
MessageBadge::Layout MessageBadge::layoutFor(int count, qreal textWidth)
{
    const qreal labelWidth = std::min(textWidth + 6, qreal(28));
    const qreal badgeWidth = labelWidth + (count < 10 ? 10 : 8);
    return {(badgeWidth - labelWidth) / 2, labelWidth, std::min(qreal(292), 318 - badgeWidth), badgeWidth};
}

void MessageBadge::doSetMsgCount(int count)
{
    if (count < 1) {
        if (parentWidget()) {
            // Read before the removal, because afterwards there is no parent whose children could
            // be searched.
            m_below = siblingBelow();
            removeFromSuperview(this);
        }
        return;
    }
    if (!parentWidget() && m_home) {
        // Back at its own place among its siblings: what was put over it
        // since stays over it.
        QWidget* above = m_below && m_below->parentWidget() == m_home ? siblingAbove(m_below) : nullptr;
        if (auto* home = qobject_cast<plat::View*>(m_home.data())) {
            if (above)
                home->insertSubviewBelow(this, above);
            else
                home->addSubview(this);
        } else {
            setParent(m_home);
            // setParent puts the badge last among the children, that is on top, so it has to be
            // moved down afterwards.
            if (above)
                stackUnder(above);
            // Qt hides a widget when its parent is changed, so it must be shown again.
            show();
        }
    }
    const QString text = QString::number(count);
    lblMsgCount->setText(text);
    const Layout layout = layoutFor(count, plat::Fonts::width(text, lblMsgCount->font()));
    const QRectF label = lblMsgCount->frame();
    lblMsgCount->setFrame(QRectF(layout.labelX, label.y(), layout.labelWidth, label.height()));
    setFrame(QRectF(layout.badgeX, 3, layout.badgeWidth, frame().height()));
}

// Qt keeps child widgets in stacking order, lowest first, so the last widget met before this one
// lies directly under it. Children that are not widgets are skipped. Null means nothing lies
// below.
QWidget* MessageBadge::siblingBelow() const
{
    QWidget* below = nullptr;
    for (QObject* child : parentWidget()->children()) {
        if (child == this)
            return below;
        if (child->isWidgetType())
            below = static_cast<QWidget*>(child);
    }
    return nullptr;
}

QWidget* MessageBadge::siblingAbove(QWidget* widget)
{
    const QObjectList siblings = widget->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i)
        if (siblings.at(i)->isWidgetType())
            return static_cast<QWidget*>(siblings.at(i));
    return nullptr;
}

void MessageBadge::paintEvent(QPaintEvent* event)
{
    plat::View::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 2 wide is centred on its path, so insetting the rectangle by 1 keeps the whole stroke
    // inside the widget. The radius shrinks with it, from 10 to 9.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
}
