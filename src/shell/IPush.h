#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace plat {
class ViewController;
class View;
} // namespace plat

// The page stack's operations as pages see them, through _push().
class IPush
{
public:
    virtual ~IPush() = default;
    virtual void doPushViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doPopViewControllerAnimated(bool animated) = 0;
    virtual void doPopToViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doPopToRootViewControllerAnimated(bool animated) = 0;
    // Back to the bottom page, the pages between leaving at once.
    virtual void doPopAllViewControllerAnimated(bool animated) = 0;
    virtual void doRemoveViewController(plat::ViewController* page) = 0;
    virtual void doPresentModalViewController_animated(plat::ViewController* page, bool animated) = 0;
    virtual void doDismissModalViewController(bool animated) = 0;
    virtual plat::ViewController* currentController() const = 0;
    // Class names compare exactly (subclasses do not count).
    virtual plat::ViewController* findControllerBefore(const QString& className) const = 0;
    virtual void addSubController_toView(plat::ViewController* page, plat::View* view) = 0;
    virtual void removeSubController(plat::ViewController* page) = 0;

    // The one page stack of the process; null before it loads.
    static IPush* _push();
    static void set_push(IPush* stack);

    // Runs a page's own step (what its reply or timer does) as that page's:
    // while another page covers it, the step moves, covers or changes
    // nothing over that page; its ways back take it (and the pages down to
    // where it goes) from under the top. A step run inside a covered page's
    // step stays covered. Once the stack loads, every delayed call, timer,
    // notification and reply delivered to an object of a page runs so, and
    // so does a service's answer asked for in a page's step, or for an
    // object of a page (plat::Delivery::answerTo).
    static void actFor(plat::ViewController* page, const std::function<void()>& step);
    // Whether the page's step may move the stack now (push, pop, pop to a
    // page, pop home) or show anything over it; null: the step running now.
    static bool mayMove(const plat::ViewController* page);
    // The stacked page whose step runs now, the top page when none does;
    // null when that page has left the stack.
    static plat::ViewController* stepPage();

    // A page that holds one work after another (the studio) begins each
    // work and ends it when another takes its place. What is started for a
    // work is that work's, not the page's: the pages brought on in its steps
    // and the services' answers asked in them. Once the work has ended, their
    // steps do all that is their own and move, cover or change nothing, as
    // the steps of a page that left.
    static void beginWork(plat::ViewController* holder);
    static void endWork(plat::ViewController* holder);
    // The work of the holder whose step runs now (a touch: of the holder on
    // top): whether there is one, and that work while it lasts. Other pages'
    // steps carry their work on their page.
    struct Work
    {
        bool any = false;
        QPointer<QObject> token;
        bool ended() const { return any && !token; }
    };
    static Work stepWork();

protected:
    virtual void runFor(plat::ViewController* page, const std::function<void()>& step) { (void)page; step(); }
    virtual bool leadsFor(const plat::ViewController* page) const { (void)page; return true; }
    virtual plat::ViewController* pageOfStep() const { return currentController(); }
    virtual void beginWorkOf(plat::ViewController* holder) { (void)holder; }
    virtual void endWorkOf(plat::ViewController* holder) { (void)holder; }
    virtual Work workOfStep() const { return {}; }
};
