/*
 * Lays contacts out as rows of removable chips inside a host view. A layout call replaces the
 * view's child widgets, splits the list greedily into rows by measured text width, builds each
 * row, then reports the total height to the delegate. A chip's delete button carries its index
 * into the stored list, and a click hands that contact to the delegate without changing the list
 * or the chips here. The delegate must therefore be set before the first layout to receive its
 * height.
 */
#include "ringtones/pages/ContactSelCreate.h"

#include "contacts/ABContact.h"

#include "platform/ui/Action.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cmath>

using plat::Button;
using plat::Label;
using plat::View;

ContactSelCreate::ContactSelCreate() : m_font(plat::Fonts::system(kFontSize)) {}

qreal ContactSelCreate::viewWidth(const QWidget* view)
{
    // A view not on screen yet has its frame, not yet its widget size.
    if (const auto* v = qobject_cast<const View*>(view))
        return v->frame().width();
    return view->width();
}

// Both pointers are tested before a callback, so a null in either one silences the height report
// and the clicks.
void ContactSelCreate::setDelegate(QObject* guard, ContactSelCreateDelegate* delegate)
{
    m_delegateGuard = guard;
    m_delegate = delegate;
}

QString ContactSelCreate::chipText(const ABContactPtr& contact)
{
    return QStringLiteral("%1(%2)").arg(contact->displayName()).arg(contact->phoneArray().size());
}

qreal ContactSelCreate::textWidth(const ABContactPtr& contact, qreal viewWidth) const
{
    // Whole points, rounded up so that the label never cuts a text that fits.
    const qreal width = std::ceil(plat::Fonts::width(chipText(contact), m_font));
    return std::min(width, viewWidth);
}

void ContactSelCreate::doCreateWithArr_onView(const QList<ABContactPtr>& list, QWidget* view)
{
    m_contentHeight = 0;
    m_listData = list;
    // A chip's own button may have started this layout: its chip goes later.
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Every direct child widget goes, so the view must hold nothing but chips.
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    const qreal W = viewWidth(view);
    const int n = int(list.size());
    int row = 0;
    int start = 0;
    qreal running = 0;
    bool lastAlone = false;
    for (int i = 0; i < n; ++i) {
        lastAlone = false;
        const qreal fitting = textWidth(list[i], W) + 2 * m_textSpace + m_itemSpace + 15;
        running += fitting;
        // A chip as wide as the view gets its own row, after the pending chips are flushed to keep
        // list order.
        if (W <= fitting) {
            if (start <= i - 1)
                createItemWith_endIdx_atRow_totalWidth_onView(start, i - 1, row++, W, view);
            createItemWith_endIdx_atRow_totalWidth_onView(i, i, row++, W, view);
            start = i + 1;
            running = 0;
            lastAlone = true;
        } else if (W < running) {
            // With W = 300 and fitting widths 120, 120 and 100, the sum 340 closes the row after
            // two chips, and the third is measured again from zero. It is narrower than W, so the
            // retry cannot loop.
            createItemWith_endIdx_atRow_totalWidth_onView(start, i - 1, row++, W, view);
            start = i;
            running = 0;
            --i; // the chip opens the next row
        }
    }
    // Flushes the unfinished last row, unless the last chip already took its own.
    if (n > 0 && !lastAlone)
        createItemWith_endIdx_atRow_totalWidth_onView(start, n - 1, row, W, view);
    // An empty list reports height 0.
    if (m_delegateGuard && m_delegate)
        m_delegate->CallBackOnLoadFinished(m_contentHeight);
}

void ContactSelCreate::createItemWith_endIdx_atRow_totalWidth_onView(int start, int end, int row, qreal,
                                                                     QWidget* view)
{
    // A gap lies above each row and below the last: two rows take two item heights and three gaps.
    const qreal y = m_itemHeight * row + m_rowSpace * (row + 1);
    m_contentHeight = y + m_itemHeight + m_rowSpace;
    if (end < start)
        return;
    const qreal W = viewWidth(view);
    qreal x = 0;
    qreal previous = 0;
    for (int k = start; k <= end; ++k) {
        qreal c = textWidth(m_listData[k], W) + 2 * m_textSpace + 15;
        if (W <= c)
            c = W - 2 * m_itemSpace;
        else if (k == end)
            c -= m_itemSpace;
        x += previous + m_itemSpace;
        previous = c;

        auto* chip = new View(view, QRectF(x, y, c, m_itemHeight));
        chip->setBackgroundColor(QColor(222, 232, 242));
        chip->setCornerRadius(4);
        auto* label = new Label(chip, QRectF(12, 0, c - 31, m_itemHeight));
        label->setFont(m_font);
        label->setTextColor(Qt::black);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(chipText(m_listData[k]));
        auto* del = new Button(chip, QRectF(c - 17, (m_itemHeight - m_delBtnSize) / 2, m_delBtnSize, m_delBtnSize));
        del->setBackgroundImage(QStringLiteral("phone_dlt.png"));
        // The index stays valid because chips are rebuilt whenever the list is replaced.
        del->setTag(k);
        del->addTarget(plat::Action(chip, [this, del] { OnBtnClick(del); }));
        chip->show();
    }
}

void ContactSelCreate::OnBtnClick(Button* button)
{
    const int k = button->tag();
    if (m_delegateGuard && m_delegate && k >= 0 && k < m_listData.size())
        m_delegate->CallBackOnItemClick(m_listData[k]);
}
