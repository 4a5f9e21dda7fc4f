#pragma once

#include "ringtones/pages/ContactSelCreateDelegate.h"

#include <QFont>
#include <QList>
#include <QPointer>

class QWidget;
namespace plat {
class Button;
}

// Lays the chosen contacts out as rows of chips ("name(count)" and a delete
// button) on a view the picker gives, and reports the height the rows took:
// 25n + 3(n + 1) points for n rows.
class ContactSelCreate
{
public:
    static constexpr qreal kFontSize = 14;

    ContactSelCreate();

    // Kept guarded through guard (the delegate's object).
    void setDelegate(QObject* guard, ContactSelCreateDelegate* delegate);

    void doCreateWithArr_onView(const QList<ABContactPtr>& list, QWidget* view);
    void createItemWith_endIdx_atRow_totalWidth_onView(int start, int end, int row, qreal totalWidth, QWidget* view);
    void OnBtnClick(plat::Button* button);

    // "%1(%2)": display name and number of phone values.
    static QString chipText(const ABContactPtr& contact);

    qreal contentHeight() const { return m_contentHeight; }
    QList<ABContactPtr> listData() const { return m_listData; }
    qreal fontSize() const { return m_fontSize; }
    qreal rowSpace() const { return m_rowSpace; }
    qreal itemSpace() const { return m_itemSpace; }
    qreal itemHeight() const { return m_itemHeight; }
    qreal textSpace() const { return m_textSpace; }
    qreal delBtnSize() const { return m_delBtnSize; }

private:
    qreal textWidth(const ABContactPtr& contact, qreal viewWidth) const;
    static qreal viewWidth(const QWidget* view);

    QFont m_font;
    QPointer<QObject> m_delegateGuard;
    ContactSelCreateDelegate* m_delegate = nullptr;
    QList<ABContactPtr> m_listData;
    qreal m_contentHeight = 0;
    qreal m_fontSize = kFontSize;
    qreal m_rowSpace = 3;
    qreal m_itemSpace = 0;
    qreal m_itemHeight = 25;
    qreal m_textSpace = 8;
    qreal m_delBtnSize = 14;
};
