/*
 * Shows the built-in pictures in a scrolling grid under a title bar and reports the choice through
 * the callback given to loadData_action. Picking a picture runs the callback and then dismisses
 * the page through IPush, while a cancel only runs the callback. viewDidUnload drops the callback
 * along with the view pointers, so loadData_action has to be called again after an unload.
 */
#include "navigation/PictureHomeController.h"

#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shell/IPush.h"

namespace {

constexpr qreal kTopBarHeight = 44;

} // namespace

PictureHomeController::PictureHomeController(QObject* parent)
    : PageBase(parent)
{
}

void PictureHomeController::loadData_action(QObject* target, PictureAction action)
{
    // A second call replaces the first pair. Once the target is destroyed its pointer reads null,
    // and targetAnswers then keeps the action from running.
    _pictureTarget = target;
    _pictureAction = std::move(action);
}

QString PictureHomeController::pictureName(int i)
{
    return QStringLiteral("%1.jpg").arg(i);
}

QRectF PictureHomeController::cellFrame(int i)
{
    // Pictures count from 1, cells from 0. Picture 6 gives a = 5, column 1, row 1, so x and y are
    // both 75 * 1 + 4 * 2 = 83. Four cells and five gaps make 4 * 75 + 5 * 4 = 320, the full page
    // width.
    const int a = i - 1;
    const int c = a % kColumns;
    const int r = a / kColumns;
    return QRectF(kCell * c + kGap * (c + 1), kCell * r + kGap * (r + 1), kCell, kCell);
}

qreal PictureHomeController::contentHeight()
{
    const int rows = (kPictureCount - 1) / kColumns; // the last row's index
    // For 30 pictures rows is 7, so the height is 8 * 4 + 7 * 75 + 79 = 636: the last cell ends at
    // 632 and a gap of 4 follows. The result never falls below 417.
    const qreal height = (rows + 1) * kGap + rows * kCell + 79;
    return height <= 416 ? 417 : height;
}

void PictureHomeController::viewDidLoad()
{
    PageBase::viewDidLoad();
    plat::View* root = view();
    root->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));

    viewTop = new plat::View(root, QRectF(0, 0, 320, kTopBarHeight));
    viewTop->setBackgroundColor(QColor(0x26, 0x36, 0x4A));
    lblTopTitle = new plat::Label(viewTop, QRectF(80, 0, 160, kTopBarHeight));
    lblTopTitle->setFont(plat::Fonts::bold(18));
    lblTopTitle->setTextColor(Qt::white);
    lblTopTitle->setAlignment(Qt::AlignCenter);
    lblTopTitle->setText(QStringLiteral("选择头像"));
    btnCancel = new plat::Button(viewTop, QRectF(254, 7, 58, 30));
    btnCancel->setBackgroundImage(QStringLiteral("btn_select.png"));
    btnCancel->setBackgroundImage(QStringLiteral("btn_select_cl.png"), plat::Button::Highlighted);
    btnCancel->setFont(plat::Fonts::system(14));
    btnCancel->setTitleColor(QColor(0x26, 0x36, 0x4A));
    btnCancel->setTitle(QStringLiteral("取消"));
    connect(btnCancel, &plat::Button::tapped, this, &PictureHomeController::onCancelClick);

    _scrollBody = new plat::ScrollView(root, QRectF(0, kTopBarHeight, 320, root->frame().height() - kTopBarHeight));
    for (int i = 1; i <= kPictureCount; ++i) {
        auto* picture = new plat::ImageView(_scrollBody->contentView(), cellFrame(i));
        picture->setImageNamed(pictureName(i));
        // The button covers its picture exactly and takes the tap; its tag carries the picture's
        // number to onItemClick.
        auto* button = new plat::Button(_scrollBody->contentView(), cellFrame(i));
        button->setTag(i);
        connect(button, &plat::Button::tapped, this, [this, button] { onItemClick(button); });
    }
    _scrollBody->setContentSize(QSizeF(320, contentHeight()));
}

void PictureHomeController::onItemClick(plat::Button* button)
{
    const int number = button->tag();
    const QPixmap picture = plat::Images::named(pictureName(number));
    // The action runs before the dismissal. With no living target the choice is dropped, but the
    // page still closes.
    if (targetAnswers())
        _pictureAction(picture, number);
    if (IPush* stack = IPush::_push())
        stack->doDismissModalViewController(true);
}

void PictureHomeController::onCancelClick()
{
    // The presenting page dismisses the picker in its action.
    if (targetAnswers())
        _pictureAction(QPixmap(), 0);
}

void PictureHomeController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    // The grid starts from the top the next time it is shown. The check covers a page whose view
    // is not loaded.
    if (_scrollBody)
        _scrollBody->setContentOffset(QPointF(0, 0));
}

void PictureHomeController::viewDidUnload()
{
    PageBase::viewDidUnload();
    _scrollBody = nullptr;
    btnCancel = nullptr;
    viewTop = nullptr;
    lblTopTitle = nullptr;
    _pictureTarget.clear();
    _pictureAction = nullptr;
}
