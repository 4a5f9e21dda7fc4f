/*
 * Builds a search bar inside a list page's content and moves that page between its list and its
 * search state. While closed, an event filter on the field's editor turns the user's touch into
 * the touched signal; the owner answers by calling open with the search page. The _open flag pairs
 * each opening with one closing, which matters because slide shifts several frames relative to
 * where they stand.
 */
#include "catalogue/pages/EmbeddedSearch.h"

#include "core/Global.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QFocusEvent>
#include <QLineEdit>

using namespace plat;

namespace {

constexpr qreal kBarHeight = 50;
// The cancel button waits beyond the right edge while the search is closed.
constexpr QPointF kCancelShown(258, 9);
constexpr QPointF kCancelAway(320, 9);

// Whether an event of the field's editor is the user's touch: a press, or a
// focus the user gave (not the one a window hands its first field when it
// shows). The type is asked first: the editor also reports while it is being
// destroyed.
bool isUserTouch(const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    return event->type() == QEvent::FocusIn
        && static_cast<const QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

EmbeddedSearch::EmbeddedSearch(View* top, View* content, const QString& section, QObject* parent)
    : QObject(parent), _top(top), _content(content), _section(section)
{
    _bar = new View(content, QRectF(0, 0, 320, kBarHeight));
    auto* background = new ImageView(_bar, QRectF(0, 0, 320, kBarHeight));
    background->setImageNamed(QStringLiteral("search_bar_bg.png"));
    _input = new View(_bar, QRectF(8, 9, 304, 32));
    _inputMiddle = new ImageView(_input, QRectF(0, 0, 274, 32));
    _inputMiddle->setImageNamed(QStringLiteral("search_input_m.png"));
    _inputRight = new ImageView(_input, QRectF(274, 0, 30, 32));
    _inputRight->setImageNamed(QStringLiteral("search_input_r.png"));
    auto* glass = new ImageView(_input, QRectF(8, 8, 16, 16));
    glass->setImageNamed(QStringLiteral("search_icon.png"));
    _field = new TextField(_input, QRectF(30, 0, 240, 32), Fonts::system(14));
    _field->setPlaceholder(QStringLiteral("搜索"));
    _editor = _field->editor();
    _editor->installEventFilter(this);
    _clear = new Button(_input, QRectF(274, 4, 24, 24));
    _clear->setImage(QStringLiteral("search_clear.png"));
    _clear->setHidden(true);
    _cancel = new Button(_bar, QRectF(kCancelAway, QSizeF(54, 32)));
    _cancel->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    _cancel->setBackgroundCaps(8, 8);
    _cancel->setTitle(QStringLiteral("取消"));
    _cancel->setTitleColor(Qt::white);
    _cancel->setFont(Fonts::system(14));
}

bool EmbeddedSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the event from the editor, so the touch that asks for the search does
    // not also start typing in the field.
    if (isUserTouch(event) && _waitsForTouch && watched == _editor.data()) {
        const QString category = Global::getCurrentSetupCategoryName();
        Global::trackPageview(QStringLiteral("%1/设置%2/%3搜索").arg(_section, category, category));
        // Cleared before the signal goes out: open runs inside it, and focus events it sets off
        // must reach the editor, not ask for the search again.
        _waitsForTouch = false;
        emit touched();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void EmbeddedSearch::slide(int way)
{
    const double s = kSlideSeconds;
    // Opening takes 60 points from the input: its width goes from 304 to 244, so it ends at x 252,
    // six points before the cancel button at 258. Closing passes -1 and adds the same 60 back.
    const qreal room = kCancelRoom * way;
    const qreal grow = (kBarHeight + Global::adaptiveScreenHeith()) * way;
    Animation::origin(_top, QPointF(0, way > 0 ? -kBarHeight : 0), s);
    const QRectF content = _content->frame();
    Animation::frame(_content, QRectF(0, content.y() - kBarHeight * way, 320, content.height() + grow), s);
    Animation::frame(_input, _input->frame().adjusted(0, 0, -room, 0), s);
    Animation::origin(_inputRight, _inputRight->origin() - QPointF(room, 0), s);
    // The middle image, clear button and field take their final geometry at once. The middle
    // shrinks from 274 to 214 wide, just where the right cap arrives when its animation ends.
    _inputMiddle->setSize(QSizeF(_inputMiddle->frame().width() - room, _inputMiddle->frame().height()));
    _clear->setOrigin(_clear->origin() - QPointF(room, 0));
    _field->setSize(QSizeF(_field->frame().width() - room, _field->frame().height()));
    Animation::origin(_cancel, way > 0 ? kCancelShown : kCancelAway, s);
}

void EmbeddedSearch::fadeIn()
{
    _content->setAlpha(0.6);
    Animation::alpha(_content, 1.0, kFadeSeconds);
}

void EmbeddedSearch::open(ViewController* searchPage)
{
    if (_open)
        return;
    _open = true;
    _page = searchPage;
    slide(1);
    View* page = searchPage->view();
    // Changing the parent hides a Qt widget, hence the show call below.
    page->setParent(_content);
    page->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    page->show();
    // The page covers the content from its top edge, so it has to lie beneath the bar to leave the
    // field and cancel button in reach.
    page->stackUnder(_bar);
    searchPage->viewDidAppear(false);
    _field->resignFirstResponder();
    fadeIn();
}

bool EmbeddedSearch::close()
{
    if (!_open)
        return false;
    _open = false;
    slide(-1);
    _clear->setHidden(true);
    _field->resignFirstResponder();
    _field->setText(QString());
    // Null when the search page was destroyed while the search was open; the bar is still
    // restored.
    if (_page) {
        View::removeFromSuperview(_page->view());
        _page->viewDidDisappear(false);
    }
    fadeIn();
    _waitsForTouch = true;
    return true;
}
