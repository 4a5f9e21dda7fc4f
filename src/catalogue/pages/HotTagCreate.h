/*
 * Declares the tag layout with its adjustable measures and the interface that hears of tapped
 * texts and the finished height. The measures are read while the buttons are made, so a change
 * shows at the next doCreateWithArr_onView.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace plat {
class View;
}

class HotTagCreateDelegate
{
public:
    virtual ~HotTagCreateDelegate() = default;
    virtual void CallBackOnItemClick(const QString& text) = 0;
    virtual void CallBackOnLoadFinished(double height) = 0;
};

// Lays hot search tags out as coloured buttons in rows filled greedily and
// stretched to the full width of the view.
class HotTagCreate : public QObject
{
    Q_OBJECT
public:
    HotTagCreate();

    // T must be a QObject as well as a delegate: the guard notices its destruction, the second
    // pointer makes the calls.
    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }

    void doCreateWithArr_onView(const QStringList& texts, plat::View* view);

    qreal fontSize = 16;
    qreal rowSpace = 2;
    qreal itemSpace = 2;
    qreal itemHeight = 50;
    qreal textSpace = 5;
    QFont font;
    QColor fontColor = Qt::white;
    QList<QColor> colorsArr;
    QStringList listData;
    qreal contentHeight = 0;

private:
    void createItemWith_endIdx_atRow_totalWidth_onView(int from, int to, int row, qreal total, plat::View* view);

    // Text widths in points, index for index with listData.
    QList<qreal> _widths;
    QPointer<QObject> _delegateGuard;
    HotTagCreateDelegate* _delegate = nullptr;
};
