/*
 * Declares a menu strip that shows one row of action buttons or a download row, and the interface
 * through which its owner hears of taps and slides. The owner sets a delegate, calls a picker,
 * then shows the menu; during a download it switches to the progress row and feeds it fractions.
 * Rows and buttons are public pointers filled in when the content is built, which the constructor
 * already does.
 */
#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat
class ZETCellMenu;

// The page's side of the cell menu.
class ZETCellMenuDelegate
{
public:
    virtual ~ZETCellMenuDelegate() = default;
    virtual void CallbackOnClickWithButtonTitle_title(ZETCellMenu* menu, const QString& title) = 0;
    // The two animation callbacks are optional. They are sent only for animated changes, and
    // overlapping slides can give two starts but a single stop.
    virtual void CallbackCellMenuOnAnimationDidStart() {}
    virtual void CallbackCellMenuOnAnimationDidStop() {}
};

// The action row a ring-list page opens under a tapped track row: one of
// several rows of buttons, or the download row (progress and a cancel
// button) while the chosen action first downloads the track. Taps are
// reported by the button's title.
//
//   auto* menu = new ZETCellMenu(cell->contentView(), {0, 0, 320, 40});
//   menu->setDelegate(this);             // a QObject and ZETCellMenuDelegate
//   menu->initClViewWithOnline();
//   menu->showMenuAnimated(true);
class ZETCellMenu : public plat::View
{
    Q_OBJECT
public:
    ZETCellMenu(QWidget* parent, const QRectF& frame);
    ~ZETCellMenu() override;

    plat::View* contentView();
    void loadContentView();

    // T must derive from both QObject and ZETCellMenuDelegate. The same object is kept twice
    // because the interface pointer cannot tell when the object dies, while the QPointer can. The
    // menu does not own the delegate, and passing a typed null detaches it.
    template <typename T>
    void setDelegate(T* delegate)
    {
        _delegateGuard = delegate;
        _delegate = delegate;
    }

    // Row pickers: the row showMenuAnimated shows next.
    void initRingtoneViewWithOnline();
    void initRingtoneViewWithLocal();
    void initSMSViewWithOnline();
    void initSMSViewWithLocal();
    void initConfrimView();
    void initClViewWithOnline();
    void initClViewWithLocal();
    void initActivityView();
    void initWorkView();
    void initRingtoneViewWithOnlineAppStore();
    void initIPOD();

    void showMenuAnimated(bool animated);
    void showDownAnimated(bool animated);
    // Progress from 0 to 1; the fill is clamped to that range.
    void setProVal(double value);
    void addHotImage(plat::Button* button);
    void onItemClick(plat::Button* button);

    void animationDidStart();
    void animationDidStop_finished(bool finished);

    // Null until a picker has been called. It keeps naming the picked row while the download row
    // is on show.
    plat::View* pickedRow() const { return lastView; }

    // One badge shared by all rows, so giving it to a button takes it from the previous one.
    plat::ImageView* imgHot = nullptr;
    plat::Label* lblProcess = nullptr;
    plat::Button* btnRingtoneDefault = nullptr;
    plat::Button* btnSMSDefault = nullptr;
    plat::Button* btnRingtoneContact = nullptr;
    plat::Button* btnSMSContact = nullptr;
    plat::Button* btnRingtoneDIY = nullptr;
    plat::Button* btnLocalDiy = nullptr;
    plat::Button* btnClDefault = nullptr;
    plat::Button* btnClContact = nullptr;
    plat::Button* btnClDiy = nullptr;
    plat::Button* btnCl_LocalDiy = nullptr;
    plat::Button* btnConfirm = nullptr;
    plat::Button* btnLocalConfirm = nullptr;
    plat::Button* btnCl_LocalConfirm = nullptr;
    plat::Button* btnActClDefault = nullptr;
    plat::Button* btnActClContact = nullptr;
    plat::Button* btnWorkUpload = nullptr;
    plat::Button* btnAppRingtone = nullptr;
    plat::Button* btnAppDiy = nullptr;
    plat::View* viewOnlineAppStore = nullptr;
    plat::View* viewOnlineRingtone = nullptr;
    plat::View* viewLocalOnline = nullptr;
    plat::View* viewOnlineSMS = nullptr;
    // Used by both initSMSViewWithLocal and initConfrimView.
    plat::View* viewConfrim = nullptr;
    plat::View* viewOnlineCl = nullptr;
    plat::View* viewCLLocalOnline = nullptr;
    plat::View* viewActivity = nullptr;
    plat::View* viewWork = nullptr;
    plat::View* viewIPOD = nullptr;
    plat::View* viewDown = nullptr;
    plat::ImageView* _imgProMax = nullptr;
    // The filled part of the progress bar, laid over _imgProMax and resized by setProVal.
    plat::View* viewMin = nullptr;
    plat::Button* btnSelected = nullptr;
    plat::Button* btnCancelDown = nullptr;

    static constexpr double transitionSeconds = 0.3;

private:
    plat::View* makeRow(const QList<plat::Button**>& buttons);
    void makeDownRow();
    void pick(plat::View* row);
    void transition(const QByteArray& key, plat::View* row, qreal fromX);

    // Owns the rows as their parent; null means that contentView() has to build them again.
    QPointer<plat::View> _contentView;
    // Guarded, so it turns null when the rows are deleted along with their content view.
    QPointer<plat::View> lastView;
    QPointer<QObject> _delegateGuard;
    ZETCellMenuDelegate* _delegate = nullptr;
};
