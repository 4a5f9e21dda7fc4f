#pragma once

#include "platform/ui/ViewController.h"
#include "shell/IPush.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

// The page stack: the top page's view fills the stack's view; pushes and pops
// slide 320 points in 0.35 s, presents and dismisses slide vertically. Touches
// are off while a slide runs. A page without a QObject parent becomes the
// stack's and is deleted once it has left the stack; pages with a parent (the
// hub's kept pages) live on.
//
// A page's own steps run through IPush::actFor: while another page covers
// it, its Back takes it alone off the stack, its way back to a page or home
// takes it and the pages down to that one from under the top, and nothing
// it asks for (a push, a present, a dismiss) moves the page on top.
class PushBaseController : public plat::ViewController, public IPush
{
    Q_OBJECT
public:
    explicit PushBaseController(QObject* parent = nullptr);
    ~PushBaseController() override;

    // 548 on the 568-point screen, else 460.
    static qreal maxContentHeight();
    // The system sends appear and disappear notices itself from version 5 on.
    static bool hasManualCall();

    void doPushViewController_animated(plat::ViewController* page, bool animated) override;
    void doPopViewControllerAnimated(bool animated) override;
    void doPopToViewController_animated(plat::ViewController* page, bool animated) override;
    void doPopToRootViewControllerAnimated(bool animated) override;
    void doPopAllViewControllerAnimated(bool animated) override;
    void doRemoveViewController(plat::ViewController* page) override;
    void doPresentModalViewController_animated(plat::ViewController* page, bool animated) override;
    void doDismissModalViewController(bool animated) override;
    // The presented pages (pickers, the wizard) leave at once, with what was
    // pushed over them, as their cancel leaves them; then each is told that
    // it was ended (PageBase::presentationEnded), once.
    void dismissAllPresented();
    plat::ViewController* currentController() const override;
    plat::ViewController* lastController() const;
    int findController(const QString& className) const;
    plat::ViewController* findControllerBefore(const QString& className) const override;
    plat::ViewController* findControllerBeforeWith(const QString& className) const;
    bool isExists(const plat::ViewController* page) const;
    void removeItem(plat::ViewController* page);
    void removeItemsAfterOf(plat::ViewController* page);
    void addSubController_toView(plat::ViewController* page, plat::View* view) override;
    void removeSubController(plat::ViewController* page) override;
    // A page that left the stack and is shown again inside a stacked page's
    // view (the studio the home page's DIY tab takes back) is that page's,
    // no longer one that left: once that page stops showing it, it is a page
    // never stacked again, whose steps cover nothing.
    void takeBack(plat::ViewController* page);

    // The stacked page that shows the page: the page itself, the stacked
    // page whose view holds its view, or the entry of the page that holds
    // it (see holderOf); null when none does.
    plat::ViewController* entryOf(const plat::ViewController* page) const;
    // The outermost page that owns the page (a page with tabs for a tab),
    // short of the stack; the page itself when none does.
    const plat::ViewController* holderOf(const plat::ViewController* page) const;
    // Whether the step running now may move the stack (see IPush::actFor).
    bool stepMayMove() const;
    // Whether the page shows over the page whose step runs now: that step
    // leaves it as it is.
    bool overStep(const plat::ViewController* page) const;

    // The stack, bottom first (tests and the hub read it).
    QList<plat::ViewController*> allControllers() const;
    bool isTransitionRunning() const { return running_ > 0; }

    void viewDidLoad() override;

    static constexpr double slideDuration = 0.35;

protected:
    void runFor(plat::ViewController* page, const std::function<void()>& step) override;
    bool leadsFor(const plat::ViewController* page) const override;
    plat::ViewController* pageOfStep() const override;
    void beginWorkOf(plat::ViewController* holder) override;
    void endWorkOf(plat::ViewController* holder) override;
    Work workOfStep() const override;

    QList<QPointer<plat::ViewController>> _allControllers;
    QPointer<plat::ViewController> tmpLastController;
    QPointer<plat::ViewController> tmpIdxController;

private:
    enum class Stop { Push, Pop, PopTo };
    QRectF onScreen() const;
    void place(plat::ViewController* page, const QPointF& origin, bool onTop);
    // Pushes or presents: the page slides in from `from`; the page below
    // slides to `topTo`, or stays put when there is none.
    void bringOn(plat::ViewController* page, const QPointF& from, std::optional<QPointF> topTo, bool animated);
    void takeOffScreen(plat::ViewController* page);
    void adopt(plat::ViewController* page);
    void release(plat::ViewController* page);
    void dropEntries(const std::function<bool(plat::ViewController*)>& which);
    void slide(plat::ViewController* in, const QPointF& inTo, plat::ViewController* out, const QPointF& outTo,
               Stop stop);
    void onAnimationStart();
    void onAnimationStop();
    void beginAppear(plat::ViewController* page, bool animated);
    void endAppear(plat::ViewController* page, bool animated);
    void endDisappear(plat::ViewController* page, bool animated);

    // A covered page's own Back: it alone leaves; the top stays as it is.
    void leaveFromUnder(plat::ViewController* page);
    // A covered page's way back to the target (to a page, home, all): it and
    // the pages between it and the target leave; the top stays as it is.
    void leaveDownTo(plat::ViewController* target);
    // The top page leaves (a pop, a pop to a page or home, a dismiss),
    // uncovering the page it goes back to.
    void noteLeaving(plat::ViewController* top, plat::ViewController* below);
    // The work a page's steps are for: a holder's current one, or the one
    // the page (or the page that owns it) was brought on for.
    Work workOf(const plat::ViewController* page) const;
    // The work of a page brought on now: that of the page whose step runs
    // (a person's touch is the top page's step).
    Work workBroughtOn() const;

    int running_ = 0;
    QList<QPointer<plat::ViewController>> presented_;
    // The page whose step runs now (see IPush::actFor).
    bool acting_ = false;
    QPointer<plat::ViewController> actor_;
    // The last page that left the top and the page it uncovered: what it
    // still runs after it went (a continuation) leads while that page is on top.
    QPointer<plat::ViewController> leftPage_;
    QPointer<plat::ViewController> uncovered_;
    // The pages that hold works (see IPush::beginWork).
    QList<QPointer<plat::ViewController>> holders_;
};
