/*
 * Slides a panel of buttons up over a mask shared by all sheets and reports the title of the
 * button tapped. The constructor makes the buttons, show() lays them out and puts the sheet on the
 * mask, and a tap starts the slide out and calls the answer. Sheets are direct children of the
 * mask, which is how endAll() finds them and how cleanUp() knows when the last one has gone. The
 * callbacks may hold a bare pointer to the delegate, so the guard is tested before each call.
 */
#include "shell/ZETActionSheet.h"

#include "platform/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"

using namespace plat;

namespace {

constexpr qreal buttonWidth = 300;
constexpr qreal buttonHeight = 45;
constexpr qreal buttonGap = 13;
constexpr qreal cancelGap = 19;

QPointer<View>& maskView()
{
    static QPointer<View> mask;
    return mask;
}

} // namespace

ZETActionSheet::ZETActionSheet(const QString& title, QObject* guard, Answer answer, const QString& cancelButtonTitle,
                               const QStringList& otherButtonTitles)
    : _title(title), _delegateGuard(guard), _delegate(std::move(answer))
{
    // Tags tell the buttons apart later: the others count from 1 and cancel is 0. Two others and a
    // cancel button get 1, 2 and 0, with cancel last in the list and so lowest on the sheet.
    int tag = 1;
    for (const QString& name : otherButtonTitles) {
        Button* b = createButtonWithName_isCancelBtn(name, false);
        b->setTag(tag++);
        _buttons.append(b);
    }
    if (!cancelButtonTitle.isEmpty()) {
        _hasCancelBtn = true;
        Button* b = createButtonWithName_isCancelBtn(cancelButtonTitle, true);
        b->setTag(0);
        _buttons.append(b);
    }
    hide();
}

ZETActionSheet::~ZETActionSheet()
{
    _delegate = nullptr;
}

View* ZETActionSheet::maskWindow()
{
    return maskView().data();
}

void ZETActionSheet::endAll()
{
    View* mask = maskView();
    if (!mask)
        return;
    QList<QPointer<ZETActionSheet>> ended;
    for (ZETActionSheet* sheet : mask->findChildren<ZETActionSheet*>(Qt::FindDirectChildrenOnly)) {
        // Dropped before anything closes, so that no answer can follow.
        sheet->_delegate = nullptr;
        const bool leaving = !sheet->_showing;
        sheet->_showing = false;
        if (!leaving)
            ended.append(sheet);
        // A sheet already sliding out ends in its slide's completion, now.
        Animation::stopAll(sheet);
        if (!leaving)
            sheet->cleanUp();
    }
    // The sheets are still there to be passed on, as cleanUp() only schedules their deletion. The
    // exchange empties the callback before calling it, so it cannot run twice.
    for (const QPointer<ZETActionSheet>& sheet : ended)
        if (sheet && sheet->_delegateGuard && sheet->_ended)
            std::exchange(sheet->_ended, nullptr)(sheet);
}

QList<Button*> ZETActionSheet::buttons() const
{
    QList<Button*> list;
    for (const auto& b : _buttons)
        if (b)
            list.append(b);
    return list;
}

Button* ZETActionSheet::createButtonWithName_isCancelBtn(const QString& name, bool isCancel)
{
    // The sheet owns the button, but the caller has to tag it and add it to _buttons for it to be
    // laid out.
    auto* b = new Button(this);
    b->setBackgroundImage(isCancel ? QStringLiteral("btn_bg_2.png") : QStringLiteral("btn_bg_1.png"));
    b->setBackgroundImage(isCancel ? QStringLiteral("btn_bg_2_cl.png") : QStringLiteral("btn_bg_1_cl.png"),
                          Button::Highlighted);
    b->setTitleColor(isCancel ? Qt::white : Qt::black);
    b->setTitle(name);
    b->setTitle(name, Button::Highlighted);
    b->setFont(Fonts::bold(18));
    return b;
}

void ZETActionSheet::setOtherButtonEnable(bool enable)
{
    for (Button* b : buttons())
        if (b->tag() != 0)
            b->setEnabled(enable);
}

void ZETActionSheet::layoutSheet()
{
    const bool hasTitle = !_title.isEmpty();
    const qreal w = Window::screenWidth;
    // 58 is a button and its gap, 45 + 13. Two others and a cancel button without a title give 3 *
    // 58 + 39 = 213; the buttons start at 25, 83 and 147, and the last ends at 192.
    const qreal h = _buttons.size() * 58 + (hasTitle ? 55 : 39);
    setFrame(QRectF(0, 0, w, h));

    auto* bg = new ImageView(this, QRectF(0, 0, w, h));
    bg->setImageNamed(QStringLiteral("alert_bg2.png"));
    auto* strip = new ImageView(this, QRectF(0, 0, w, 23));
    strip->setImageNamed(QStringLiteral("alert_bg2_mask.png"));
    // The order matters: the background is lowered last and ends up beneath the strip, with both
    // under the buttons made in the constructor.
    strip->lower();
    bg->lower();

    qreal y = 23;
    if (hasTitle) {
        _titleLabel = new Label(this, QRectF(0, 25, w, 14));
        _titleLabel->setFont(Fonts::system(14));
        _titleLabel->setAlignment(Qt::AlignHCenter);
        _titleLabel->setTextColor(Qt::white);
        _titleLabel->setShadow(QColor(255, 255, 255, 77), QPointF(0, 1));
        _titleLabel->setText(_title);
        y = 49;
    }
    y += 2;
    bool first = true;
    for (Button* b : buttons()) {
        // The gap depends on the button about to be placed, so cancel stands 19 below its
        // neighbour and the others 13.
        if (!first)
            y += buttonHeight + (b->tag() == 0 ? cancelGap : buttonGap);
        first = false;
        b->setFrame(QRectF((w - buttonWidth) / 2, y, buttonWidth, buttonHeight));
        // Without this, laying the sheet out again would add a second target and one tap would
        // report twice.
        b->removeAllTargets();
        QPointer<Button> guard(b);
        b->addTarget(Action(this, [this, guard] {
            if (guard)
                onBtnClick(guard);
        }));
    }
}

void ZETActionSheet::show()
{
    Window* window = Window::main();
    if (_showing || !window)
        return;
    // A page's step under another page raises nothing over it.
    if (!IPush::mayMove(nullptr)) {
        // Posted, so that the sheet outlives this call; the delegate hears of the end before the
        // sheet is deleted.
        plat::MainThread::post(this, [this] {
            if (_delegateGuard && _ended)
                std::exchange(_ended, nullptr)(this);
            deleteLater();
        });
        return;
    }
    _showing = true;
    const qreal screenH = Window::screenHeight();
    View* mask = maskView();
    if (!mask) {
        mask = new View(nullptr, QRectF(0, 0, Window::screenWidth, screenH));
        mask->setBackgroundColor(QColor(0, 0, 0, 128));
        window->addView(mask, Window::Level::ActionSheetMask);
        maskView() = mask;
        mask->setAlpha(0);
        Animation::alpha(mask, 1.0, Animation::defaultDuration, Animation::Curve::EaseOut);
    }
    // Comes before the slide, which needs the frame height: on a screen 568 high a sheet of 213
    // moves from 568 to 355.
    layoutSheet();
    setOrigin(QPointF(0, screenH));
    mask->addSubview(this);
    // No taps until the slide in has ended, whether it finished or was cut short.
    setUserInteractionEnabled(false);
    QPointer<ZETActionSheet> self(this);
    Animation::origin(this, QPointF(0, screenH - frame().height()), slideSeconds, Animation::Curve::EaseInOut,
                      [self](bool) {
                          if (self)
                              self->setUserInteractionEnabled(true);
                      });
}

void ZETActionSheet::dismissAnimated(bool animated)
{
    if (!_showing)
        return;
    _showing = false;
    if (!animated) {
        cleanUp();
        return;
    }
    QPointer<ZETActionSheet> self(this);
    Animation::origin(this, QPointF(0, Window::screenHeight()), slideSeconds, Animation::Curve::EaseInOut,
                      [self](bool) {
                          if (self)
                              self->cleanUp();
                      });
    if (View* mask = maskView())
        Animation::alpha(mask, 0.0, slideSeconds, Animation::Curve::EaseInOut);
}

void ZETActionSheet::onBtnClick(Button* button)
{
    // The delegate is called while the sheet is still sliding out, so the object it receives is
    // alive. Cancel is reported like any other button, by its title.
    const QString title = button->title(Button::Normal);
    dismissAnimated(true);
    if (_delegateGuard && _delegate)
        _delegate(this, title);
}

void ZETActionSheet::cleanUp()
{
    Animation::stop(this, "frame");
    hide();
    // Has to come before the search below, or this sheet would count itself and the mask would
    // never go.
    View::removeFromSuperview(this);
    if (View* mask = maskView()) {
        // Another sheet may already be sliding over the same mask.
        if (mask->findChildren<ZETActionSheet*>(Qt::FindDirectChildrenOnly).isEmpty()) {
            maskView().clear();
            delete mask;
        }
    }
    deleteLater();
}
