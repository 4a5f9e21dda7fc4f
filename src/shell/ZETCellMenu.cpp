/*
 * Builds every button row of the cell menu up front, hidden, inside one content view, then shows
 * one of them or the download row on request. A row picker only records the choice in lastView;
 * showMenuAnimated reveals it, showDownAnimated swaps it for the progress row, and setProVal moves
 * the bar. Both animated paths go through transition, which disables input until the slide has
 * ended. Every tap passes through onItemClick, which hands the delegate a title string.
 */
#include "shell/ZETCellMenu.h"

#include "core/DownUtilHook.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

namespace {

// Marks the cancel button so that onItemClick can tell it from the row buttons, whose tags are not
// set here.
constexpr int cancelTag = -98;
constexpr qreal rowMargin = 8;
constexpr qreal buttonGap = 6;
constexpr qreal buttonTop = 5;
constexpr qreal buttonHeight = 30;
constexpr qreal singleButtonWidth = 150;

const QString crbtWord = QStringLiteral("彩铃");

// Fills the shared word into a title: "联系人%@" becomes "联系人彩铃". The literals must be UTF-8 in the
// source, as fromUtf8 decodes them.
QString withCrbt(const char* format)
{
    return QString::fromUtf8(format).replace(QLatin1String("%@"), crbtWord);
}

// Sets both states, so the text stays the same while the button is pressed. onItemClick later
// reads the normal one back.
void setTitles(Button* b, const QString& title)
{
    b->setTitle(title);
    b->setTitle(title, Button::Highlighted);
}

} // namespace

ZETCellMenu::ZETCellMenu(QWidget* parent, const QRectF& frame) : View(parent, frame)
{
    addSubview(contentView());
}

ZETCellMenu::~ZETCellMenu()
{
    // From here on the delegate checks fail, so a callback that still arrives during this
    // destructor reaches nobody.
    _delegate = nullptr;
    _delegateGuard.clear();
}

// Builds the content on first use. The QPointer turns null if the content view is deleted, so the
// next call builds a fresh set and reassigns every row and button pointer.
View* ZETCellMenu::contentView()
{
    if (!_contentView)
        loadContentView();
    return _contentView.data();
}

// Creates one hidden row and stores each new button through the address given for it, so the list
// order is the order from left to right. Needs _contentView to exist already, since it becomes the
// row's parent.
View* ZETCellMenu::makeRow(const QList<Button**>& buttons)
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    auto* row = new View(_contentView, QRectF(0, 0, w, h));
    auto* bg = new ImageView(row, QRectF(0, 0, w, h));
    bg->setImageNamed(QStringLiteral("cellmenu_bg.png"));
    const int n = int(buttons.size());
    // Several buttons share the width evenly: in a 320 wide frame, three get (320 - 16 - 12) / 3 =
    // 97.3 each and two get 149. A lone button keeps 150 and is centred at x = 85.
    const qreal bw = n == 1 ? singleButtonWidth : (w - 2 * rowMargin - buttonGap * (n - 1)) / n;
    qreal x = n == 1 ? (w - bw) / 2 : rowMargin;
    for (Button** slot : buttons) {
        auto* b = new Button(row, QRectF(x, buttonTop, bw, buttonHeight));
        b->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
        b->setBackgroundImage(QStringLiteral("cellmenu_btn_cl.png"), Button::Highlighted);
        b->setBackgroundCaps(8, 8);
        b->setTitleColor(Qt::white);
        b->setFont(Fonts::bold(13));
        // The action holds a guarded pointer, so a tap delivered after the button is gone does
        // nothing.
        QPointer<Button> guard(b);
        b->addTarget(Action(this, [this, guard] {
            if (guard)
                onItemClick(guard);
        }));
        *slot = b;
        x += bw + buttonGap;
    }
    row->hide();
    return row;
}

// Lays out label, track and cancel button from left to right. The label ends at 94, the track runs
// from 98 to 248, and the button is placed from the right edge: in a 320 wide frame it spans 258
// to 312.
void ZETCellMenu::makeDownRow()
{
    const qreal w = frame().width();
    const qreal h = frame().height();
    viewDown = new View(_contentView, QRectF(0, 0, w, h));
    auto* bg = new ImageView(viewDown, QRectF(0, 0, w, h));
    bg->setImageNamed(QStringLiteral("cellmenu_bg.png"));
    lblProcess = new Label(viewDown, QRectF(10, (h - 20) / 2, 84, 20));
    lblProcess->setFont(Fonts::system(13));
    lblProcess->setTextColor(Qt::white);
    _imgProMax = new ImageView(viewDown, QRectF(98, (h - 12) / 2, 150, 12));
    _imgProMax->setImageNamed(QStringLiteral("progress_track.png"));
    _imgProMax->setStretchCaps(6, 6);
    // The fill starts at the track's corner with no width; setProVal later gives it a share of the
    // track.
    auto* fill = new ImageView(viewDown, QRectF(_imgProMax->frame().topLeft(), QSizeF(0, 12)));
    fill->setImageNamed(QStringLiteral("progress_fill.png"));
    fill->setStretchCaps(6, 6);
    viewMin = fill;
    btnCancelDown = new Button(viewDown, QRectF(w - 62, buttonTop, 54, buttonHeight));
    btnCancelDown->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    btnCancelDown->setBackgroundImage(QStringLiteral("cellmenu_btn_cl.png"), Button::Highlighted);
    btnCancelDown->setBackgroundCaps(8, 8);
    btnCancelDown->setTitleColor(Qt::white);
    btnCancelDown->setFont(Fonts::bold(13));
    setTitles(btnCancelDown, QStringLiteral("取消"));
    // The tag must be set for a tap to cancel the download; without it onItemClick would only
    // report the title.
    btnCancelDown->setTag(cancelTag);
    btnCancelDown->addTarget(Action(this, [this] { onItemClick(btnCancelDown); }));
    viewDown->hide();
}

// Does not look for existing content; contentView() calls it only when there is none. The content
// view comes first because makeRow and makeDownRow parent their views to it, and the titles come
// last because they need the buttons.
void ZETCellMenu::loadContentView()
{
    _contentView = new View(this, QRectF(QPointF(0, 0), frame().size()));
    viewOnlineRingtone = makeRow({&btnRingtoneDefault, &btnRingtoneContact, &btnRingtoneDIY});
    viewLocalOnline = makeRow({&btnLocalConfirm, &btnLocalDiy});
    viewOnlineSMS = makeRow({&btnSMSDefault, &btnSMSContact});
    viewConfrim = makeRow({&btnConfirm});
    viewOnlineCl = makeRow({&btnClDefault, &btnClContact, &btnClDiy});
    viewCLLocalOnline = makeRow({&btnCl_LocalConfirm, &btnCl_LocalDiy});
    viewActivity = makeRow({&btnActClDefault, &btnActClContact});
    viewWork = makeRow({&btnWorkUpload});
    viewOnlineAppStore = makeRow({&btnAppRingtone, &btnAppDiy});
    viewIPOD = makeRow({&btnSelected});
    makeDownRow();

    // Starts without a parent; addHotImage places it in a row.
    imgHot = new ImageView(nullptr);
    imgHot->setImageNamed(QStringLiteral("icon_hot.png"));
    imgHot->setSize(Images::sizeOf(QStringLiteral("icon_hot.png")));
    imgHot->setUserInteractionEnabled(false);

    lblProcess->setText(QStringLiteral("下载中") + QStringLiteral("0%"));
    setTitles(btnRingtoneDefault, QStringLiteral("设为电话铃声"));
    setTitles(btnRingtoneContact, QStringLiteral("联系人铃声"));
    setTitles(btnRingtoneDIY, QStringLiteral("DIY铃声制作"));
    setTitles(btnLocalConfirm, QStringLiteral("确认更换"));
    setTitles(btnLocalDiy, QStringLiteral("DIY铃声制作"));
    setTitles(btnSMSDefault, QStringLiteral("设为短信铃声"));
    setTitles(btnSMSContact, QStringLiteral("联系人短信铃声"));
    setTitles(btnConfirm, QStringLiteral("确认更换"));
    setTitles(btnClDefault, withCrbt("设为默认%@"));
    setTitles(btnClContact, withCrbt("联系人%@"));
    setTitles(btnClDiy, withCrbt("DIY%@制作"));
    setTitles(btnCl_LocalConfirm, QStringLiteral("确认更换"));
    setTitles(btnCl_LocalDiy, withCrbt("DIY%@制作"));
    setTitles(btnActClDefault, withCrbt("设为默认%@"));
    setTitles(btnActClContact, withCrbt("联系人%@"));
    setTitles(btnWorkUpload, QStringLiteral("上传至活动区"));
    setTitles(btnAppRingtone, QStringLiteral("发送到邮箱"));
    setTitles(btnAppDiy, QStringLiteral("DIY铃声制作"));
    setTitles(btnSelected, QStringLiteral("选择"));

    // One badge: it ends on the last of these.
    addHotImage(btnRingtoneContact);
    addHotImage(btnSMSContact);
    addHotImage(btnClContact);
}

// Moves the single badge to the given button's row, or just detaches it when button is null. The
// badge is a sibling of the button, so its origin is in row coordinates.
void ZETCellMenu::addHotImage(Button* button)
{
    View::removeFromSuperview(imgHot);
    if (!button)
        return;
    auto* parent = qobject_cast<View*>(button->parentWidget());
    if (!parent)
        return;
    // Overlaps the button's right end by 15 and starts at the row's top, 5 above the button. For
    // the middle of three buttons in a 320 wide frame, the right edge is 208.7 and the badge sits
    // at 193.7.
    imgHot->setOrigin(QPointF(button->frame().right() - 15, 0));
    parent->addSubview(imgHot);
}

// Records the row without showing it. Callers read the row member before contentView() runs here,
// so they rely on the constructor having built the rows.
void ZETCellMenu::pick(View* row)
{
    contentView();
    lastView = row;
}

void ZETCellMenu::initRingtoneViewWithOnline()
{
    pick(viewOnlineRingtone);
}

void ZETCellMenu::initRingtoneViewWithLocal()
{
    pick(viewLocalOnline);
}

void ZETCellMenu::initSMSViewWithOnline()
{
    pick(viewOnlineSMS);
}

// Shares its row with initConfrimView, so pickedRow() cannot tell these two choices apart.
void ZETCellMenu::initSMSViewWithLocal()
{
    pick(viewConfrim);
}

void ZETCellMenu::initConfrimView()
{
    pick(viewConfrim);
}

void ZETCellMenu::initClViewWithOnline()
{
    pick(viewOnlineCl);
}

void ZETCellMenu::initClViewWithLocal()
{
    pick(viewCLLocalOnline);
}

void ZETCellMenu::initActivityView()
{
    pick(viewActivity);
}

void ZETCellMenu::initWorkView()
{
    pick(viewWork);
}

void ZETCellMenu::initRingtoneViewWithOnlineAppStore()
{
    pick(viewOnlineAppStore);
}

void ZETCellMenu::initIPOD()
{
    pick(viewIPOD);
}

// Slides a row from fromX to 0 under the given key. The start callback is sent before the
// animation runs, and the end is handled by animationDidStop_finished.
void ZETCellMenu::transition(const QByteArray& key, View* row, qreal fromX)
{
    // An interrupted transition ends (and says so) before the new one starts.
    Animation::stop(this, key);
    animationDidStart();
    row->setOrigin(QPointF(fromX, 0));
    QPointer<View> guard(row);
    Animation::run(
        this, key, transitionSeconds, Animation::Curve::EaseInOut,
        [guard, fromX](qreal t) {
            // With fromX = -320 the row is at -240 when t is 0.25 and at 0 when t is 1. The guard
            // covers a row deleted in the middle of a slide.
            if (guard)
                guard->setOrigin(QPointF(fromX * (1 - t), 0));
        },
        [this](bool finished) { animationDidStop_finished(finished); });
}

// Shows the picked row and resets the progress to 0. With nothing picked, or after the picked row
// was deleted, only the reset happens.
void ZETCellMenu::showMenuAnimated(bool animated)
{
    View* row = lastView;
    if (row) {
        row->setFrame(QRectF(QPointF(0, 0), frame().size()));
        if (!animated)
            viewDown->hide();
        // Raised before it is shown, because an animated slide leaves the download row visible and
        // the menu row has to cover it.
        row->raise();
        row->show();
        // Enters from the left, while the download row enters from the right.
        if (animated)
            transition("showMenuAnimated", row, -frame().width());
    }
    setProVal(0);
}

void ZETCellMenu::showDownAnimated(bool animated)
{
    contentView();
    // lastView is hidden but not cleared, so a later showMenuAnimated brings the same row back
    // without a new pick.
    if (lastView)
        lastView->hide();
    viewDown->setFrame(QRectF(QPointF(0, 0), frame().size()));
    viewDown->raise();
    viewDown->show();
    if (animated)
        transition("showDownAnimated", viewDown, frame().width());
}

// Takes a fraction, not a percentage: 0.42 fills 63 of the track's 150 and shows 42%.
void ZETCellMenu::setProVal(double value)
{
    contentView();
    const QRectF track = _imgProMax->frame();
    // The fill never leaves its track.
    viewMin->setFrame(QRectF(track.x(), track.y(), track.width() * qBound(0.0, value, 1.0), track.height()));
    lblProcess->setText(QStringLiteral("下载中") + QString::asprintf("%.0f%%", value * 100));
}

// Cancel stops the download first and then reports its title. Other buttons report their normal
// title, so the title text is what the delegate matches on and changing it here changes the
// contract. Several rows share a title, such as "确认更换"; pickedRow() on the menu passed along helps
// to tell them apart.
void ZETCellMenu::onItemClick(Button* button)
{
    QString title;
    if (button->tag() == cancelTag) {
        title = QStringLiteral("取消");
        DownUtilHook::instance()->doCancelDownload();
    } else {
        title = button->title(Button::Normal);
    }
    // The guard shows whether the delegate object still exists; the raw pointer is only used after
    // that.
    if (_delegateGuard && _delegate)
        _delegate->CallbackOnClickWithButtonTitle_title(this, title);
}

void ZETCellMenu::animationDidStart()
{
    // Blocks taps on every row while one is moving.
    contentView()->setUserInteractionEnabled(false);
    if (_delegateGuard && _delegate)
        _delegate->CallbackCellMenuOnAnimationDidStart();
}

void ZETCellMenu::animationDidStop_finished(bool)
{
    // The two slides have separate keys and can overlap. Input comes back, and the delegate hears
    // of the stop, only when neither is running.
    if (Animation::isRunning(this, "showMenuAnimated") || Animation::isRunning(this, "showDownAnimated"))
        return;
    contentView()->setUserInteractionEnabled(true);
    if (_delegateGuard && _delegate)
        _delegate->CallbackCellMenuOnAnimationDidStop();
}
