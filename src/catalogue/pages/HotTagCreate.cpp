/*
 * Lays texts out as rows of coloured buttons that fill the view's width. doCreateWithArr_onView
 * measures the texts, groups them into rows and passes each row's index range and summed width on;
 * the row method spreads the spare width and places the buttons. Both share listData, _widths and
 * font, which must be set before a row is made.
 */
#include "catalogue/pages/HotTagCreate.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

using namespace plat;

HotTagCreate::HotTagCreate()
{
    colorsArr = {QColor(101, 45, 144), QColor(236, 28, 36),  QColor(144, 39, 142), QColor(250, 175, 64),
                 QColor(0, 104, 56),   QColor(55, 179, 74),  QColor(214, 222, 35), QColor(38, 169, 224),
                 QColor(27, 117, 187), QColor(0, 166, 156),  QColor(0, 147, 69),   QColor(43, 56, 143),
                 QColor(219, 28, 92),  QColor(240, 90, 40)};
}

void HotTagCreate::doCreateWithArr_onView(const QStringList& texts, View* view)
{
    font = Fonts::system(fontSize);
    contentHeight = 0;
    listData = texts;
    // Removes each direct Button child of the view, whoever made it, so the view should hold no
    // other buttons directly.
    for (Button* old : view->findChildren<Button*>(Qt::FindDirectChildrenOnly))
        delete old;
    const qreal W = view->frame().width();
    _widths.clear();
    for (const QString& t : texts)
        _widths.append(Fonts::width(t, font));

    const int n = int(texts.size());
    int r0 = 0;
    int k = 0;
    qreal S = 0;
    bool lastAlone = false;
    for (int i = 0; i < n; ++i) {
        const qreal s = _widths.at(i) + 2 * textSpace + itemSpace;
        S += s;
        lastAlone = false;
        if (s >= W) {
            // The tag fills a row alone.
            if (S != s)
                createItemWith_endIdx_atRow_totalWidth_onView(r0, i - 1, k++, S - s, view);
            createItemWith_endIdx_atRow_totalWidth_onView(i, i, k++, s, view);
            r0 = i + 1;
            S = 0;
            lastAlone = true;
        } else if (S > W) {
            // With W 320 and tags of 120, 150 and 100, the third brings S to 370, so tags 0 and 1
            // make a row with a total of 270.
            createItemWith_endIdx_atRow_totalWidth_onView(r0, i - 1, k++, S - s, view);
            r0 = i;
            S = 0;
            // Since this tag is narrower than W, it cannot overflow again once S is 0, so the loop
            // moves on.
            --i; // take tag i again
        }
    }
    if (n > 0 && !lastAlone && r0 < n)
        createItemWith_endIdx_atRow_totalWidth_onView(r0, n - 1, k, S, view);
    if (_delegateGuard && _delegate)
        _delegate->CallBackOnLoadFinished(contentHeight);
}

void HotTagCreate::createItemWith_endIdx_atRow_totalWidth_onView(int from, int to, int row, qreal total, View* view)
{
    const qreal W = view->frame().width();
    const int m = to - from + 1;
    // Spare width is shared as side padding: for a total of 270 in 320 with two tags, 50 / 2 / 2
    // adds 12.5 to textSpace on each side.
    const qreal p = textSpace + (W - total) / m / 2;
    const qreal y = row * itemHeight + (row + 1) * rowSpace;
    // Overwritten row by row, so the last row leaves the full height; an empty list reports 0.
    contentHeight = y + itemHeight + rowSpace;
    qreal x = itemSpace;
    for (int i = from; i <= to; ++i) {
        qreal w = _widths.at(i) + 2 * p;
        if (w >= W)
            w = W - 2 * itemSpace;
        else if (i == to)
            w -= itemSpace;
        auto* b = new Button(view, QRectF(x, y, w, itemHeight));
        b->setFont(font);
        b->setTitle(listData.at(i), Button::Normal);
        b->setTitle(listData.at(i), Button::Highlighted);
        b->setTitleColor(Qt::white, Button::Normal);
        b->setTitleColor(Qt::black, Button::Highlighted);
        b->setBackgroundColor(colorsArr.at(i % colorsArr.size()));
        b->setTag(i);
        b->lower();
        b->show();
        const QString text = listData.at(i);
        b->addTarget(Action(this, [this, text] {
            if (_delegateGuard && _delegate)
                _delegate->CallBackOnItemClick(text);
        }));
        x += w + itemSpace;
    }
}
