/*
 * Keeps a stack of pages whose views share one container view, and moves between them at once or
 * with a slide. A move places the views, sends the appear and disappear notices, and releases the
 * pages that left, for an animated move mostly in the slide's closing callback. Steps started
 * through runFor carry the page they act for; pushes and pops ask stepMayMove first, so a covered
 * page's late reply can change only what lies under the top. Works, marked by a token object on a
 * holder page, decide whether a step still counts once its work has ended.
 */
#include "shell/PushBaseController.h"

#include "platform/DeviceProfile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "shell/PageBase.h"

#include <QByteArray>
#include <QScopeGuard>

using plat::Animation;
using plat::View;
using plat::ViewController;

namespace {
// Set on a page that had no parent when it came in: the stack became its parent and release
// deletes it. A page with a parent of its own is only told that it left.
const char* const ownedProperty = "rc.stackOwned";
// Set on a page once it has left the stack, cleared when it comes back.
const char* const leftProperty = "rc.leftStack";
// The work a page was brought on for, as a guarded token.
const char* const workProperty = "rc.forWork";
// A holder's current work: a child object, deleted when the work ends.
const QString workTokenName = QStringLiteral("rc.work");
// Gives each slide a key of its own, so that overlapping slides do not run under the same key.
quint64 slideSerial = 0;
} // namespace

PushBaseController::PushBaseController(QObject* parent) : ViewController(parent) {}

PushBaseController::~PushBaseController()
{
    // Another stack may have registered itself since, and its registration must stay.
    if (IPush::_push() == this)
        IPush::set_push(nullptr);
    // Pages' views sit in the stack's view; their pages delete them.
    for (const auto& page : std::as_const(_allControllers))
        if (page && page->isViewLoaded())
            View::removeFromSuperview(page->view());
}

qreal PushBaseController::maxContentHeight()
{
    // A screen 568 high gives 548; any other height, larger ones too, gives 460.
    return plat::Window::screenHeight() == 568 ? 548 : 460;
}

bool PushBaseController::hasManualCall()
{
    const QString version = plat::DeviceProfile::systemVersion();
    // "4.3.1" gives 4 and so true, "5.0" gives false. An empty or unreadable version converts to 0
    // and also counts as manual.
    return version.section(QLatin1Char('.'), 0, 0).toInt() < 5;
}

void PushBaseController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setFrame(QRectF(0, 0, 320, maxContentHeight()));
    _allControllers.clear();
    IPush::set_push(this);
}

QRectF PushBaseController::onScreen() const
{
    return QRectF(0, 0, 320, maxContentHeight());
}

void PushBaseController::adopt(ViewController* page)
{
    if (!page->parent()) {
        page->setParent(this);
        page->setProperty(ownedProperty, true);
    }
}

// Call this after the page's entry has been taken out of the list, because a page still listed is
// left alone. Deletion is deferred with deleteLater, since the page may still be running the very
// step that took it off, and callers still send it its last notice.
void PushBaseController::release(ViewController* page)
{
    if (!page || isExists(page))
        return;
    page->setProperty(leftProperty, true);
    page->didMoveToParentViewController(nullptr);
    if (!page->property(ownedProperty).toBool())
        return;
    if (page->isViewLoaded())
        View::removeFromSuperview(page->view());
    page->deleteLater();
}

void PushBaseController::place(ViewController* page, const QPointF& origin, bool onTop)
{
    View* v = page->view();
    v->setFrame(QRectF(origin, onScreen().size()));
    if (v->parentWidget() != view()) {
        view()->addSubview(v);
        // A view that joins during a slide starts with touches off, because onAnimationStart
        // reached only the children present at that time.
        v->setUserInteractionEnabled(running_ == 0);
    } else if (onTop) {
        v->raise();
    }
    v->show();
}

void PushBaseController::takeOffScreen(ViewController* page)
{
    // The parent test leaves a view alone that has meanwhile been put into another host.
    if (page && page->isViewLoaded() && page->view()->parentWidget() == view())
        View::removeFromSuperview(page->view());
}

// Erases first and releases afterwards: release skips a page that is still listed, and the notice
// it sends could lead back into the stack while the iterator is in use. Entries whose page was
// deleted elsewhere are cleared out along the way.
void PushBaseController::dropEntries(const std::function<bool(ViewController*)>& which)
{
    QList<ViewController*> dropped;
    for (auto it = _allControllers.begin(); it != _allControllers.end();) {
        if (!*it || which(*it)) {
            if (*it)
                dropped.append(*it);
            it = _allControllers.erase(it);
        } else {
            ++it;
        }
    }
    for (ViewController* page : dropped)
        release(page);
}

// Notices: with manual forwarding the stack's own order (appear before the
// slide); otherwise the system's (will before, did after).
void PushBaseController::beginAppear(ViewController* page, bool animated)
{
    if (hasManualCall())
        page->viewDidAppear(animated);
    else
        page->viewWillAppear(animated);
}

void PushBaseController::endAppear(ViewController* page, bool animated)
{
    if (page && !hasManualCall())
        page->viewDidAppear(animated);
}

void PushBaseController::endDisappear(ViewController* page, bool animated)
{
    if (page)
        page->viewDidDisappear(hasManualCall() ? false : animated);
}

void PushBaseController::onAnimationStart()
{
    ++running_;
    const auto children = view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void PushBaseController::onAnimationStop()
{
    // Slides can overlap. With two running the count is 2, the first end brings it to 1, and the
    // pages take touches again only after the second.
    running_ = qMax(0, running_ - 1);
    if (running_ > 0)
        return;
    const auto children = view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        child->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// Moves both pages and finishes the transition when the animation ends. The incoming page must not
// be null; the outgoing one may be, as when the first page is pushed. Pages and target are
// captured as guarded pointers, because a page can be deleted, or the tmp fields overwritten,
// before the end.
void PushBaseController::slide(ViewController* in, const QPointF& inTo, ViewController* out, const QPointF& outTo,
                               Stop stop)
{
    onAnimationStart();
    QPointer<ViewController> inPage(in);
    QPointer<ViewController> outPage(out);
    QPointer<ViewController> target(tmpIdxController);
    const QPointF inFrom = in->view()->frame().topLeft();
    const QPointF outFrom = out ? out->view()->frame().topLeft() : QPointF();
    const QByteArray key = "slide" + QByteArray::number(++slideSerial);
    Animation::run(this, key, slideDuration, Animation::Curve::EaseInOut,
        [inPage, outPage, inFrom, inTo, outFrom, outTo](qreal t) {
            // For a push from x 320 to 0, a t of 0.25 gives 320 + (0 - 320) * 0.25 = 240.
            if (inPage)
                inPage->view()->setOrigin(inFrom + (inTo - inFrom) * t);
            if (outPage)
                outPage->view()->setOrigin(outFrom + (outTo - outFrom) * t);
        },
        // Each slide ends its own pages, even when a later one took over the fields.
        [this, inPage, outPage, target, stop](bool) {
            onAnimationStop();
            takeOffScreen(outPage);
            if (stop == Stop::Pop && outPage)
                dropEntries([&](ViewController* p) { return p == outPage; });
            if (stop == Stop::PopTo && target && isExists(target)) {
                // With [A, B, C, D] and target B, at is 1, so D and then C are taken out. Going
                // from the end keeps the remaining indexes valid.
                const int at = int(_allControllers.indexOf(target));
                for (int i = int(_allControllers.size()) - 1; i > at; --i) {
                    QPointer<ViewController> p = _allControllers.takeAt(i);
                    release(p);
                }
            }
            // A later slide may have stored its own outgoing page here, and that one must survive
            // this slide's end.
            if (stop != Stop::Push && tmpLastController == outPage)
                tmpLastController.clear();
            // The page may have been released just above, but its deletion is deferred, so it can
            // still get this notice.
            endDisappear(outPage, true);
            // A page a later transition already took off the stack does not appear.
            if (inPage && isExists(inPage))
                endAppear(inPage, true);
        });
}

void PushBaseController::doPushViewController_animated(ViewController* page, bool animated)
{
    if (!stepMayMove())
        return;
    // A page that was presented before and is now pushed counts as pushed, so
    // doDismissModalViewController will not take it down.
    presented_.removeAll(page);
    bringOn(page, QPointF(320, 0), QPointF(-320, 0), animated);
}

// Shared by push and present. The topTo value says where the old top page slides to; without one
// it stays in place while the new page covers it.
void PushBaseController::bringOn(ViewController* page, const QPointF& from, std::optional<QPointF> topTo, bool animated)
{
    if (!page)
        return;
    ViewController* top = currentController();
    tmpLastController = top;
    // Bringing on the page already on top only rebinds it (no second entry).
    if (page == top)
        return;
    adopt(page);
    place(page, from, true);
    // A page brought on in a work's step (or over a work's page by a touch)
    // is that work's, whatever it was brought on for before.
    if (!holders_.contains(page)) {
        // This has to be read before the page is appended: outside a step workBroughtOn asks the
        // top page, which after the append would be the new page itself.
        const Work work = workBroughtOn();
        page->setProperty(workProperty, work.any ? QVariant::fromValue(work.token) : QVariant());
    }
    _allControllers.append(page);
    page->setProperty(leftProperty, QVariant());
    page->didMoveToParentViewController(this);
    beginAppear(page, animated);
    if (animated) {
        if (top)
            top->viewWillDisappear(true);
        // Without a target the old top gets its present origin, so the slide moves it by nothing
        // but still takes it off screen at the end.
        const QPointF outTo = top ? topTo.value_or(top->view()->frame().topLeft()) : QPointF();
        slide(page, QPointF(0, 0), top, outTo, Stop::Push);
        return;
    }
    page->view()->setOrigin(QPointF(0, 0));
    if (top) {
        top->viewWillDisappear(false);
        takeOffScreen(top);
        endDisappear(top, false);
    }
    endAppear(page, false);
}

void PushBaseController::doPopViewControllerAnimated(bool animated)
{
    // A page's Back takes that page at most: from under the top when covered,
    // nothing once it has left.
    if (!stepMayMove() || (actor_ && !entryOf(actor_) && holderOf(actor_)->property(leftProperty).toBool())) {
        // With [A, B, C] and a step of B, B goes and C stays on top. A page that has already left
        // is not in the list, so a second Back from it takes no further page.
        leaveFromUnder(actor_);
        return;
    }
    // The bottom page is never popped, so a stack with a page keeps one.
    if (_allControllers.size() < 2)
        return;
    ViewController* top = currentController();
    ViewController* below = _allControllers.at(_allControllers.size() - 2);
    tmpLastController = top;
    noteLeaving(top, below);
    place(below, QPointF(-320, 0), true);
    beginAppear(below, animated);
    top->viewWillDisappear(animated);
    if (animated) {
        slide(below, QPointF(0, 0), top, QPointF(320, 0), Stop::Pop);
        return;
    }
    takeOffScreen(top);
    endDisappear(top, false);
    dropEntries([&](ViewController* p) { return p == top; });
    if (below)
        below->view()->setOrigin(QPointF(0, 0));
    tmpLastController.clear();
    endAppear(below, false);
}

void PushBaseController::doPopToViewController_animated(ViewController* page, bool animated)
{
    if (!page)
        return;
    if (!stepMayMove()) {
        leaveDownTo(page);
        return;
    }
    if (!isExists(page)) {
        adopt(page);
        // Goes in just under the top, so that it is uncovered when the top leaves: [A, B, C]
        // becomes [A, B, X, C]. The lower bound keeps the index at 0 for an empty stack.
        _allControllers.insert(qMax<qsizetype>(0, _allControllers.size() - 1), page);
        page->setProperty(leftProperty, QVariant());
        page->setProperty(workProperty, QVariant());
        page->didMoveToParentViewController(this);
    }
    ViewController* top = currentController();
    tmpLastController = top;
    if (page == top)
        return;
    noteLeaving(top, page);
    // Must be set before slide, which copies it as the target. The pages above the target stay
    // listed until the slide ends, and until then currentController still returns the old top.
    tmpIdxController = page;
    place(page, QPointF(-320, 0), true);
    beginAppear(page, animated);
    top->viewWillDisappear(animated);
    if (animated) {
        slide(page, QPointF(0, 0), top, QPointF(320, 0), Stop::PopTo);
        return;
    }
    page->view()->setOrigin(QPointF(0, 0));
    takeOffScreen(top);
    endDisappear(top, false);
    // Releases the old top together with the pages between it and the target.
    removeItemsAfterOf(page);
    tmpLastController.clear();
    endAppear(page, false);
}

void PushBaseController::doPopToRootViewControllerAnimated(bool animated)
{
    if (_allControllers.size() > 1)
        doPopToViewController_animated(_allControllers.first(), animated);
}

void PushBaseController::doPopAllViewControllerAnimated(bool animated)
{
    if (_allControllers.size() < 2)
        return;
    if (!stepMayMove()) {
        leaveDownTo(_allControllers.first());
        return;
    }
    ViewController* bottom = _allControllers.first();
    ViewController* top = currentController();
    tmpLastController = top;
    noteLeaving(top, bottom);
    // Added where it was left (off to the left after an animated push).
    place(bottom, bottom->view()->frame().topLeft(), true);
    // With [A, B, C, D] this is B and C; with two pages it is empty.
    const QList<QPointer<ViewController>> middle = _allControllers.mid(1, _allControllers.size() - 2);
    for (const auto& page : middle) {
        if (!page)
            continue;
        // Pages in the middle get their disappear notices at once and without animation, as only
        // the top page is seen to leave.
        page->view()->setOrigin(QPointF(-320, 0));
        page->viewWillDisappear(false);
        page->viewDidDisappear(false);
        takeOffScreen(page);
    }
    // Dropping the middle ahead of the slide leaves just the bottom and the top, so the Stop::Pop
    // ending has a single page to remove.
    dropEntries([&](ViewController* p) { return p != bottom && p != top; });
    beginAppear(bottom, animated);
    top->viewWillDisappear(animated);
    if (animated) {
        slide(bottom, QPointF(0, 0), top, QPointF(320, 0), Stop::Pop);
        return;
    }
    takeOffScreen(top);
    endDisappear(top, false);
    dropEntries([&](ViewController* p) { return p == top; });
    bottom->view()->setOrigin(QPointF(0, 0));
    tmpLastController.clear();
    endAppear(bottom, false);
}

void PushBaseController::doPresentModalViewController_animated(ViewController* page, bool animated)
{
    if (!stepMayMove())
        return;
    // The page rises from below; the one under it stays where it is.
    if (page && !presented_.contains(page))
        presented_.append(page);
    bringOn(page, QPointF(0, maxContentHeight()), std::nullopt, animated);
}

void PushBaseController::doDismissModalViewController(bool animated)
{
    // Only a presented page on top is dismissed: never a page pushed over it.
    if (_allControllers.size() < 2 || !stepMayMove() || !presented_.contains(currentController()))
        return;
    if (!animated) {
        // Without a slide the direction does not matter, so the plain pop does the same job.
        doPopViewControllerAnimated(false);
        return;
    }
    ViewController* top = currentController();
    ViewController* below = _allControllers.at(_allControllers.size() - 2);
    tmpLastController = top;
    noteLeaving(top, below);
    below->view()->setFrame(onScreen());
    if (below->view()->parentWidget() != view()) {
        // The page below must lie under the top one, because the top slides down and reveals it;
        // place would raise it over the top instead.
        view()->insertSubviewBelow(below->view(), top->view());
        below->view()->setUserInteractionEnabled(running_ == 0);
    } else {
        below->view()->stackUnder(top->view());
    }
    beginAppear(below, true);
    top->viewWillDisappear(true);
    // Only the top page moves; the page below waits in place.
    slide(below, QPointF(0, 0), top, QPointF(0, maxContentHeight()), Stop::Pop);
}

void PushBaseController::dismissAllPresented()
{
    // Emptying the list before anything else means that calls made by pages during the pop find
    // nothing presented any more.
    const QList<QPointer<ViewController>> presented = std::exchange(presented_, {});
    // Starts at 1 because the bottom page has no page under it to return to. In [A, B, P, Q] with
    // P presented, the stack goes back to B, and Q leaves with P even if it was pushed.
    for (qsizetype i = 1; i < _allControllers.size(); ++i) {
        if (_allControllers.at(i) && presented.contains(_allControllers.at(i))) {
            // Collected before the pop, which takes these entries out of the list. Pages merely
            // pushed over a presented one are not told.
            QList<QPointer<PageBase>> ended;
            for (qsizetype j = i; j < _allControllers.size(); ++j)
                if (auto* page = qobject_cast<PageBase*>(_allControllers.at(j).data()); page && presented.contains(page))
                    ended.append(page);
            doPopToViewController_animated(_allControllers.at(i - 1), false);
            for (const QPointer<PageBase>& page : ended)
                if (page)
                    page->presentationEnded();
            return;
        }
    }
}

// Finds the stacked page that the given page shows in: the page itself if it is listed, else the
// one whose view contains its view, else the one that holds it as a child object. Null means that
// it belongs to no stacked page.
ViewController* PushBaseController::entryOf(const ViewController* page) const
{
    if (!page)
        return nullptr;
    for (const auto& p : _allControllers)
        if (p == page)
            return p;
    if (page->isViewLoaded()) {
        // A covered page's view has left the stack's view: its topmost view is its own.
        const QWidget* stackView = const_cast<PushBaseController*>(this)->view();
        const QWidget* outer = const_cast<ViewController*>(page)->view();
        while (outer->parentWidget() && outer->parentWidget() != stackView)
            outer = outer->parentWidget();
        for (const auto& p : _allControllers)
            if (p && p->isViewLoaded() && p->view() == outer)
                return p;
    }
    // A page held by another page shows with it, even with its view put away.
    const ViewController* holder = holderOf(page);
    // This recurses one level at most, since the outermost holder has itself as its holder and
    // then gives null.
    return holder != page ? entryOf(holder) : nullptr;
}

// Climbs the object parents up to the stack and keeps the last page met, so the outermost holder
// wins and parents that are not pages are passed over. A page that nobody holds is its own holder.
const ViewController* PushBaseController::holderOf(const ViewController* page) const
{
    const ViewController* holder = page;
    for (const QObject* o = page->parent(); o && o != this; o = o->parent())
        if (const auto* p = qobject_cast<const ViewController*>(o))
            holder = p;
    return holder;
}

void PushBaseController::runFor(ViewController* page, const std::function<void()>& step)
{
    // A covered page's step keeps what it runs covered; a step that may move
    // lets the page it reaches decide for itself.
    if (acting_ && !leadsFor(actor_)) {
        step();
        return;
    }
    // Steps can nest, and the guard puts the outer step's state back on every way out, an
    // exception included. If the page is deleted during its step, actor_ turns null while acting_
    // stays true, which leadsFor reads as a page that is gone.
    const bool wasActing = std::exchange(acting_, true);
    const QPointer<ViewController> outer = std::exchange(actor_, page);
    const auto done = qScopeGuard([this, wasActing, outer] {
        acting_ = wasActing;
        actor_ = outer;
    });
    step();
}

// Tells whether a step may change what is on top. While a step is running the acting page is
// judged and the argument is passed over; outside a step a null page may lead.
bool PushBaseController::leadsFor(const ViewController* page) const
{
    const ViewController* who = acting_ ? actor_.data() : page;
    // A page that went while its step ran leads nothing.
    if (!who)
        return !acting_;
    ViewController* top = currentController();
    ViewController* entry = entryOf(who);
    // The steps of a work that has ended lead nothing, unless its page is
    // the one the person sees.
    if (workOf(who).ended() && (!entry || entry != top || entry != holderOf(who)))
        return false;
    if (entry)
        return entry == top;
    // A page never stacked (a loose page) is nobody's cover; one that left
    // goes on only over the page its own Back uncovered. A page held by
    // another page goes as that page does.
    who = holderOf(who);
    if (!who->property(leftProperty).toBool())
        return true;
    // When C was popped off B, a late reply of C still leads while B is on top, but not once
    // another page covers B. The null test keeps a deleted uncovered page from matching an empty
    // stack.
    return who == leftPage_ && uncovered_ && uncovered_ == top;
}

ViewController* PushBaseController::pageOfStep() const
{
    // A covered page's step gets the stacked page it belongs to, or null when that page has left.
    return stepMayMove() ? currentController() : entryOf(actor_);
}

void PushBaseController::beginWorkOf(ViewController* holder)
{
    // Ending the earlier work first keeps one token per holder and makes the pages brought on for
    // that work see it as ended.
    endWorkOf(holder);
    // Clears out holders that have been deleted since.
    holders_.removeAll(nullptr);
    if (!holders_.contains(holder))
        holders_.append(holder);
    (new QObject(holder))->setObjectName(workTokenName);
}

void PushBaseController::endWorkOf(ViewController* holder)
{
    // Deleting the token nulls the guarded pointers kept on the pages of this work, so they see
    // the end without being visited. It is deleted at once, not later, so the next question
    // already gets the new answer. With no work running this deletes null, which does nothing.
    delete holder->findChild<QObject*>(workTokenName, Qt::FindDirectChildrenOnly);
}

PushBaseController::Work PushBaseController::workOf(const ViewController* page) const
{
    if (!page)
        return {};
    // A holder answers with its own current token, not with the work it may have been brought on
    // for; between works it has none.
    if (holders_.contains(page)) {
        QObject* token = page->findChild<QObject*>(workTokenName, Qt::FindDirectChildrenOnly);
        return Work{token != nullptr, token};
    }
    const QVariant work = holderOf(page)->property(workProperty);
    // A stored pointer that has turned null still counts as a work, one that has ended, while a
    // property that was never set or was cleared means no work at all.
    return work.isValid() ? Work{true, work.value<QPointer<QObject>>()} : Work{};
}

PushBaseController::Work PushBaseController::workOfStep() const
{
    const ViewController* page = acting_ ? actor_.data() : currentController();
    // Only a holder's own step counts here; a page merely brought on for a work gives none, unlike
    // in workBroughtOn.
    return page && holders_.contains(page) ? workOf(page) : Work{};
}

PushBaseController::Work PushBaseController::workBroughtOn() const
{
    // A person's touch counts as the step of the page on top.
    return workOf(acting_ ? actor_.data() : currentController());
}

bool PushBaseController::stepMayMove() const
{
    // Outside runFor, as with a touch, moves are free; inside it the acting page must lead.
    return !acting_ || leadsFor(actor_);
}

bool PushBaseController::overStep(const ViewController* page) const
{
    if (stepMayMove())
        return false;
    const ViewController* entry = entryOf(page);
    // In [A, B, C] with a step of B, C is over the step while A and B are not.
    return entry && _allControllers.indexOf(entry) > _allControllers.indexOf(entryOf(actor_));
}

// Does for a covered page what doPopToViewController_animated does for the top one, and leaves the
// pages above it alone. In [A, B, C, D] with a step of C and target A, B and C leave and [A, D]
// remains. No appear or disappear notices are sent, because the top page stays the same.
void PushBaseController::leaveDownTo(ViewController* target)
{
    ViewController* entry = entryOf(actor_);
    const int at = int(_allControllers.indexOf(entry));
    if (!entry || entry == currentController() || at <= 0)
        return;
    const int to = int(_allControllers.indexOf(target));
    // A page not stacked takes the place of the pages that leave, as it
    // would come in under the top page that leaves.
    if (to < 0) {
        adopt(target);
        _allControllers.insert(at, target);
        target->setProperty(leftProperty, QVariant());
        target->setProperty(workProperty, QVariant());
        target->didMoveToParentViewController(this);
    } else if (to >= at) {
        // The target is the acting page or lies over it, so there is nothing to go down to.
        return;
    }
    // A target just inserted has pushed the acting entry up to at + 1, and only that entry leaves:
    // [A, B, C] with a step of B and a new X passes through [A, X, B, C] to [A, X, C].
    const QList<QPointer<ViewController>> leaving = to < 0 ? _allControllers.mid(at + 1, 1)
                                                           : _allControllers.mid(to + 1, at - to);
    for (const auto& page : leaving)
        takeOffScreen(page);
    dropEntries([&](ViewController* p) { return leaving.contains(p); });
}

void PushBaseController::leaveFromUnder(ViewController* page)
{
    // Only a stacked page leaves; the bottom page never does.
    if (!page || !isExists(page) || page == currentController() || page == _allControllers.first())
        return;
    takeOffScreen(page);
    dropEntries([&](ViewController* p) { return p == page; });
}

// Remembers only the latest departure, so that leadsFor can let the page that left go on for as
// long as the page it uncovered is on top.
void PushBaseController::noteLeaving(ViewController* top, ViewController* below)
{
    leftPage_ = top;
    uncovered_ = below;
}

// Unlike removeItem this does not go through release: the view stays where it is and a page owned
// by the stack is not deleted here.
void PushBaseController::doRemoveViewController(ViewController* page)
{
    if (!page || !isExists(page))
        return;
    _allControllers.removeAll(page);
    page->setProperty(leftProperty, true);
    page->didMoveToParentViewController(nullptr);
}

ViewController* PushBaseController::currentController() const
{
    // An entry can outlive its page as a null pointer, so the top is the last entry that still has
    // one.
    for (auto it = _allControllers.crbegin(); it != _allControllers.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

ViewController* PushBaseController::lastController() const
{
    return currentController();
}

int PushBaseController::findController(const QString& className) const
{
    // A covered page's step looks for its pages from itself down: the pages
    // over it are not where it goes back to.
    int from = int(_allControllers.size()) - 1;
    if (!stepMayMove())
        if (const int at = int(_allControllers.indexOf(entryOf(actor_))); at >= 0)
            from = at;
    // Searching downwards finds the nearest of several pages of one class. The name must match
    // exactly, namespace included, so a subclass is not found under its base's name.
    for (int i = from; i >= 0; --i) {
        const auto& page = _allControllers.at(i);
        if (page && QLatin1String(page->metaObject()->className()) == className)
            return i;
    }
    return -1;
}

// Searches from the bottom up, so the lowest page of the class counts, and gives the entry under
// it. Null comes back when the class is not found, when it is at the bottom, or when the entry
// under it has lost its page.
ViewController* PushBaseController::findControllerBefore(const QString& className) const
{
    for (int i = 0; i < _allControllers.size(); ++i) {
        const auto& page = _allControllers.at(i);
        if (page && QLatin1String(page->metaObject()->className()) == className)
            return i == 0 ? nullptr : _allControllers.at(i - 1).data();
    }
    return nullptr;
}

ViewController* PushBaseController::findControllerBeforeWith(const QString& className) const
{
    return findControllerBefore(className);
}

// Test for null before asking, as a null argument matches an entry whose page was deleted.
bool PushBaseController::isExists(const ViewController* page) const
{
    for (const auto& p : _allControllers)
        if (p == page)
            return true;
    return false;
}

void PushBaseController::removeItem(ViewController* page)
{
    if (isExists(page))
        dropEntries([&](ViewController* p) { return p == page; });
}

void PushBaseController::removeItemsAfterOf(ViewController* page)
{
    const int at = int(_allControllers.indexOf(page));
    if (at < 0)
        return;
    while (_allControllers.size() > at + 1) {
        // The entry comes out before release, which would otherwise find the page still listed and
        // do nothing.
        QPointer<ViewController> p = _allControllers.takeLast();
        release(p);
    }
}

// Shows a page inside another view without giving it an entry of its own; entryOf can still find
// its stacked page through the views. The notice is sent by hand only under manual forwarding.
void PushBaseController::addSubController_toView(ViewController* page, View* host)
{
    if (!page || !host)
        return;
    host->addSubview(page->view());
    if (hasManualCall())
        page->viewDidAppear(false);
}

void PushBaseController::removeSubController(ViewController* page)
{
    if (!page || !page->isViewLoaded())
        return;
    View::removeFromSuperview(page->view());
    if (hasManualCall())
        page->viewDidDisappear(false);
}

// Clears the mark of a page that is to be used again without being stacked, so leadsFor treats it
// as a loose page and not as one that has left.
void PushBaseController::takeBack(ViewController* page)
{
    if (page && !isExists(page))
        page->setProperty(leftProperty, QVariant());
}

// Entries without a page are left out, so an index from findController need not fit this list.
QList<ViewController*> PushBaseController::allControllers() const
{
    QList<ViewController*> pages;
    for (const auto& p : _allControllers)
        if (p)
            pages.append(p);
    return pages;
}
