#pragma once

#include "platform/ui/View.h"

#include <QPointer>
#include <QStringList>

namespace plat {
class Button;
class ImageView;
} // namespace plat

class SlideTabViewDelegate
{
public:
    virtual ~SlideTabViewDelegate() = default;
    virtual void Callback_onSlideTabViewItemClick_tabName(int index, const QString& tabName)
    {
        Q_UNUSED(index);
        Q_UNUSED(tabName);
    }
};

// A bar of equal tab buttons with a highlight that slides to the chosen tab;
// the delegate hears of the choice once the slide has finished.
//
//   auto* tabs = new ZetSlideTabView(parent, {0, 0, 320, 44}, {60, 29});
//   tabs->setTabNames({QStringLiteral("最新"), QStringLiteral("最热")});
//   tabs->resizeTabView();
//   tabs->setDelegate(this);
class ZetSlideTabView : public plat::View
{
    Q_OBJECT
public:
    // initWithFrame_tabSize
    ZetSlideTabView(QWidget* parent, const QRectF& frame, const QSizeF& tabSize);

    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }

    QStringList tabNames() const { return _tabNames; }
    void setTabNames(const QStringList& names);
    void resizeTabView();
    void selectTabWithIdx(int index);
    void selectTabWithName(const QString& name);
    void focusTabWithIdx(int index);
    void focusTabWithName(const QString& name);

    int selectedTabIdx() const { return _selectedTabIdx; }
    QSizeF tabSize() const { return _tabSize; }
    QList<plat::Button*> tabs() const;
    plat::ImageView* imageViewBg = nullptr;
    plat::ImageView* imageViewTabsBg = nullptr;
    plat::ImageView* imageViewSelectedTab = nullptr;

    static constexpr double slideSeconds = 0.3;

private:
    QStringList _tabNames;
    QList<QPointer<plat::Button>> _tabs;
    int _selectedTabIdx = 0;
    QSizeF _tabSize;
    QPointer<QObject> _delegateGuard;
    SlideTabViewDelegate* _delegate = nullptr;
};
