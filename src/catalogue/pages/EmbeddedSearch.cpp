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

// Slides everything by `way` (1 opens, -1 closes).
void slide(const EmbeddedSearch::Bar& b, int way)
{
    const double s = EmbeddedSearch::kSlideSeconds;
    const qreal room = EmbeddedSearch::kCancelRoom * way;
    const qreal grow = (kBarHeight + Global::adaptiveScreenHeith()) * way;
    Animation::origin(b.top, QPointF(0, way > 0 ? -kBarHeight : 0), s);
    const QRectF content = b.content->frame();
    Animation::frame(b.content, QRectF(0, content.y() - kBarHeight * way, 320, content.height() + grow), s);
    Animation::frame(b.input, b.input->frame().adjusted(0, 0, -room, 0), s);
    Animation::origin(b.inputRight, b.inputRight->origin() - QPointF(room, 0), s);
    b.inputMiddle->setSize(QSizeF(b.inputMiddle->frame().width() - room, b.inputMiddle->frame().height()));
    b.clear->setOrigin(b.clear->origin() - QPointF(room, 0));
    b.field->setSize(QSizeF(b.field->frame().width() - room, b.field->frame().height()));
    Animation::origin(b.cancel, way > 0 ? kCancelShown : kCancelAway, s);
}

void fadeIn(View* content)
{
    content->setAlpha(0.6);
    Animation::alpha(content, 1.0, EmbeddedSearch::kFadeSeconds);
}

} // namespace

EmbeddedSearch::Bar EmbeddedSearch::makeBar(View* top, View* content, QObject* watcher)
{
    Bar b{top, content, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    b.bar = new View(content, QRectF(0, 0, 320, kBarHeight));
    auto* background = new ImageView(b.bar, QRectF(0, 0, 320, kBarHeight));
    background->setImageNamed(QStringLiteral("search_bar_bg.png"));
    b.input = new View(b.bar, QRectF(8, 9, 304, 32));
    b.inputMiddle = new ImageView(b.input, QRectF(0, 0, 274, 32));
    b.inputMiddle->setImageNamed(QStringLiteral("search_input_m.png"));
    b.inputRight = new ImageView(b.input, QRectF(274, 0, 30, 32));
    b.inputRight->setImageNamed(QStringLiteral("search_input_r.png"));
    auto* glass = new ImageView(b.input, QRectF(8, 8, 16, 16));
    glass->setImageNamed(QStringLiteral("search_icon.png"));
    b.field = new TextField(b.input, QRectF(30, 0, 240, 32), Fonts::system(14));
    b.field->setPlaceholder(QStringLiteral("搜索"));
    b.field->editor()->installEventFilter(watcher);
    b.clear = new Button(b.input, QRectF(274, 4, 24, 24));
    b.clear->setImage(QStringLiteral("search_clear.png"));
    b.clear->setHidden(true);
    b.cancel = new Button(b.bar, QRectF(kCancelAway, QSizeF(54, 32)));
    b.cancel->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
    b.cancel->setBackgroundCaps(8, 8);
    b.cancel->setTitle(QStringLiteral("取消"));
    b.cancel->setTitleColor(Qt::white);
    b.cancel->setFont(Fonts::system(14));
    return b;
}

bool EmbeddedSearch::isUserTouch(const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    return event->type() == QEvent::FocusIn
        && static_cast<const QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason;
}

void EmbeddedSearch::show(const Bar& bar, ViewController* searchPage)
{
    slide(bar, 1);
    View* page = searchPage->view();
    page->setParent(bar.content);
    page->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    page->show();
    page->stackUnder(bar.bar);
    searchPage->viewDidAppear(false);
    bar.field->resignFirstResponder();
    fadeIn(bar.content);
}

void EmbeddedSearch::hide(const Bar& bar, ViewController* searchPage)
{
    slide(bar, -1);
    bar.clear->setHidden(true);
    bar.field->resignFirstResponder();
    bar.field->setText(QString());
    View::removeFromSuperview(searchPage->view());
    searchPage->viewDidDisappear(false);
    fadeIn(bar.content);
}
