/*
 * Opens and closes a search page inside another page, sliding the host's bar and content to make
 * room. show and hide run the same slide in opposite directions, then attach or detach the search
 * page and fade the content in. Most positions are worked out from the current frames, so the
 * calls must alternate: a second show without a hide would shift everything twice.
 */
#include "EmbeddedSearch.h"

#include "Global.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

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
    // The content moves by the bar's height and grows by that plus the adaptive height. With
    // content at 100, 300 high, and an adaptive height of 0, opening gives 50 and 350, closing 100
    // and 300 again; the lower edge stays at 400.
    const qreal grow = (kBarHeight + Global::adaptiveScreenHeith()) * way;
    Animation::origin(b.top, QPointF(0, way > 0 ? -kBarHeight : 0), s);
    const QRectF content = b.content->frame();
    Animation::frame(b.content, QRectF(0, content.y() - kBarHeight * way, 320, content.height() + grow), s);
    Animation::frame(b.input, b.input->frame().adjusted(0, 0, -room, 0), s);
    Animation::origin(b.inputRight, b.inputRight->origin() - QPointF(room, 0), s);
    // Set at once, without animation, unlike the outer parts of the input.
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
    // Told after its view has left the content, the counterpart of viewDidAppear in show.
    searchPage->viewDidDisappear(false);
    fadeIn(bar.content);
}
